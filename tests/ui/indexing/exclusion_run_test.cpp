// "Exclude from index" on a real tree, driven as the window drives it: the
// folder's rows vanish at once, the exclusions update takes it out of the
// index and saves, and Undo brings it back; after each step the index equals
// a fresh scan of the tree with the rules then in force.
//
// The tree lies under the build folder, not the system temporary folder,
// which the default rules exclude.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "core/index/entry_names.h"
#include "core/index/index_file.h"
#include "core/jobs/relist_fixture.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "core/settings/settings_matcher.h"
#include "ui/actions/apply_command.h"
#include "ui/app/app_fixture.h"
#include "ui/indexing/exclusion_request.h"
#include "ui/indexing/projection.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

// A fresh folder in the working folder (the build folder under ctest).
class LocalDir {
 public:
  LocalDir() {
    std::string tmpl = (fs::current_path() / "exclusion-run-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  ~LocalDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class ExclusionRun : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    root_ = local_.path() + "/tree";
    testing::make_file(root_ + "/keep/a.txt", 10);
    testing::make_file(root_ + "/keep/sub/b.txt", 20);
    testing::make_file(root_ + "/drop/c.txt", 30);
    testing::make_file(root_ + "/drop/deep/d.txt", 40);
    testing::make_file(root_ + "/e.txt", 50);
    Settings s = default_settings();
    s.all_fixed_drives = false;
    s.folders = {root_};
    s.preset_notice_pending = false;
    // Where the build folder itself lies in a folder the default rules
    // exclude, the comparison runs without that one preset.
    if (path_excluded_by_settings(s, root_)) s.preset_temporary = false;
    ASSERT_FALSE(path_excluded_by_settings(s, root_));
    write_settings_file(s);
    build();
    ASSERT_TRUE(settle());
  }

  bool settle() { return frames_until_settled(); }

  // The paths of the rows on screen.
  std::set<std::string> shown_paths() {
    std::set<std::string> out;
    auto r = app->jobs.shared_index->read();
    for (EntryId id : *app->results.result_rows) {
      if (id < r->entry_total() && r->record(id).live()) out.insert(entry_path(*r, id));
    }
    return out;
  }

  // The row of `path` on screen.
  std::optional<EntryId> shown_entry(const std::string& path) {
    auto r = app->jobs.shared_index->read();
    for (EntryId id : *app->results.result_rows) {
      if (entry_path(*r, id) == path) return id;
    }
    return std::nullopt;
  }

  // The entries without the folders' times: the change check that follows
  // every index job records those, a scan alone does not.
  static std::set<testing::Row> entries(std::set<testing::Row> rows) {
    std::set<testing::Row> out;
    for (testing::Row row : rows) {
      if (row.folder) row.mtime = 0;
      out.insert(std::move(row));
    }
    return out;
  }

  // The index equals a fresh scan of the tree with the rules in force, and
  // so does the saved index.bin.
  void expect_fresh_scan_outcome(const char* step) {
    const auto fresh = entries(testing::live_rows(testing::scan_tree(root_, build_exclusion_matcher(app->settings))));
    EXPECT_EQ(entries(testing::live_rows(app->jobs.shared_index)), fresh) << step;
    Result<IndexStore> saved = load_index_file(index_file_path(app->settings), nullptr);
    ASSERT_TRUE(saved) << step;
    EXPECT_EQ(entries(testing::live_rows(*saved)), fresh) << step << ": the saved index";
  }

  LocalDir local_;
  std::string root_;
};

TEST_F(ExclusionRun, ExcludeAFolderThenUndo) {
  const std::string drop = root_ + "/drop";
  const std::set<std::string> everything = shown_paths();
  ASSERT_TRUE(everything.contains(drop + "/deep/d.txt"));
  expect_fresh_scan_outcome("indexed");

  // "This folder only" on the folder's row, the selection captured first.
  const std::optional<EntryId> row = shown_entry(drop);
  ASSERT_TRUE(row);
  request_exclusion(*app, host, ExclusionRequest{ExclusionRequestKind::folder_path, ""}, {*row}, {{drop, true}});
  for (const std::string& path : shown_paths()) {
    EXPECT_FALSE(path == drop || path.starts_with(drop + "/")) << "still shown at once: " << path;
  }
  EXPECT_EQ(shown_paths().size(), everything.size() - 4);
  ASSERT_TRUE(app->window.undo_offer);
  EXPECT_EQ(app->window.undo_offer->what, drop);

  ASSERT_TRUE(settle());
  EXPECT_FALSE(mask_hides_any(app->results.hidden_mask)) << "the index itself no longer holds the folder";
  EXPECT_EQ(shown_paths().size(), everything.size() - 4);
  expect_fresh_scan_outcome("excluded");

  undo_exclusion(*app, host);
  EXPECT_FALSE(app->window.undo_offer);
  ASSERT_TRUE(settle());
  EXPECT_EQ(shown_paths(), everything);
  expect_fresh_scan_outcome("undone");
}

TEST_F(ExclusionRun, AFileTypeFromTheWorker) {
  // Asked on a row as the context menu asks; no row was drawn, so the worker
  // reads the paths from the index.
  const std::optional<EntryId> entry = shown_entry(root_ + "/e.txt");
  ASSERT_TRUE(entry);
  const auto& rows = *app->results.result_rows;
  const RowIndex row = static_cast<RowIndex>(std::find(rows.begin(), rows.end(), *entry) - rows.begin());
  apply_exclusion_request(*app, host, ExclusionRequest{ExclusionRequestKind::extension, "txt"}, row);
  ASSERT_TRUE(frames_until([&] { return app->window.undo_offer.has_value(); })) << "the worker's answer applies";
  EXPECT_EQ(app->window.undo_offer->what, "*.txt");
  ASSERT_TRUE(settle());
  for (const std::string& path : shown_paths()) EXPECT_FALSE(path.ends_with(".txt")) << path;
  expect_fresh_scan_outcome("excluded by type");
}

}  // namespace
}  // namespace nv
