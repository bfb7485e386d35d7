// "Exclude from index" asked on a row of the results table, over a real
// indexed tree: the row is selected first when it is not, and the rules name
// the entries that were selected when the request came, although hiding them
// at once rebuilds the rows (other entries slide into their row numbers) and
// empties the selection and the drawn rows.
#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/index/entry_names.h"
#include "ui/actions/apply_command.h"
#include "ui/app/app_fixture.h"

namespace nv {
namespace {

class ExclusionFromTable : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    for (const char* file : {"a/1.txt", "b/2.txt", "c/3.txt", "d/4.txt"}) add_file(file);
    write_settings_file(tree_settings());
    build();
    ASSERT_TRUE(settle());
  }

  bool settle() { return frames_until_settled(); }

  std::string path(const std::string& relative) const { return tree() + "/" + relative; }

  // The row showing `full_path`.
  RowIndex row_of(const std::string& full_path) {
    auto r = app->jobs.shared_index->read();
    const std::vector<EntryId>& rows = *app->results.result_rows;
    for (RowIndex row = 0; row < rows.size(); ++row)
      if (entry_path(*r, rows[row]) == full_path) return row;
    ADD_FAILURE() << "no row shows " << full_path;
    return 0;
  }

  std::set<std::string> shown_paths() {
    std::set<std::string> out;
    auto r = app->jobs.shared_index->read();
    for (EntryId id : *app->results.result_rows)
      if (id < r->entry_total() && r->record(id).live()) out.insert(entry_path(*r, id));
    return out;
  }

  // The records the table keeps of the rows it drew in the last frame: here
  // every row.
  void draw_every_row() {
    auto r = app->jobs.shared_index->read();
    app->results.row_cache.clear();
    const std::vector<EntryId>& rows = *app->results.result_rows;
    for (RowIndex row = 0; row < rows.size(); ++row)
      app->results.row_cache.put(row, build_row_record(*r, rows[row]));
  }

  void select_only(RowIndex row) {
    app->results.selection.clear();
    add_selection_range(app->results.selection, row, row + 1);
    app->results.current_row = row;
    app->results.anchor_row = row;
  }

  // Whether a shown path lies in one of the folders.
  static bool under_any(const std::string& p, const std::set<std::string>& folders) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& f) { return p == f || p.starts_with(f + "/"); });
  }
};

TEST_F(ExclusionFromTable, AnUnselectedRowIsSelectedAloneAndItsFolderIsExcluded) {
  const std::set<std::string> everything = shown_paths();
  ASSERT_TRUE(everything.contains(path("b/2.txt")));
  draw_every_row();
  select_only(row_of(path("a")));

  // Asked on "b" while "a" is selected: "b" alone is excluded, computed at
  // once from the drawn rows.
  apply_exclusion_request(*app, host, ExclusionRequest{ExclusionRequestKind::folder_path, ""}, row_of(path("b")));
  ASSERT_TRUE(app->window.undo_offer.has_value());
  EXPECT_EQ(app->window.undo_offer->what, path("b"));
  for (const std::string& p : shown_paths()) EXPECT_FALSE(under_any(p, {path("b")})) << "still shown: " << p;
  EXPECT_TRUE(shown_paths().contains(path("a/1.txt")));
  EXPECT_TRUE(shown_paths().contains(path("c/3.txt")));

  ASSERT_TRUE(settle());
  std::set<std::string> want;
  for (const std::string& p : everything)
    if (!under_any(p, {path("b")})) want.insert(p);
  EXPECT_EQ(shown_paths(), want);
}

TEST_F(ExclusionFromTable, TheWorkerExcludesTheSelectedFoldersAfterTheRowsMoved) {
  const std::set<std::string> everything = shown_paths();
  // "a" and "c" selected; no row drawn, so the worker reads their paths from
  // the index after the projection rebuilt the rows.
  app->results.row_cache.clear();
  app->results.selection.clear();
  const RowIndex a = row_of(path("a")), c = row_of(path("c"));
  add_selection_range(app->results.selection, a, a + 1);
  add_selection_range(app->results.selection, c, c + 1);
  app->results.anchor_row = a;

  // Asked on a selected row: the whole selection is excluded.
  apply_exclusion_request(*app, host, ExclusionRequest{ExclusionRequestKind::folder_path, ""}, c);
  const std::set<std::string> gone{path("a"), path("c")};
  for (const std::string& p : shown_paths()) EXPECT_FALSE(under_any(p, gone)) << "still shown at once: " << p;
  ASSERT_TRUE(frames_until([&] { return app->window.undo_offer.has_value(); })) << "the worker answers";
  EXPECT_NE(app->window.undo_offer->what.find(path("a")), std::string::npos) << app->window.undo_offer->what;
  EXPECT_NE(app->window.undo_offer->what.find(path("c")), std::string::npos) << app->window.undo_offer->what;
  EXPECT_EQ(app->window.undo_offer->what.find(path("b")), std::string::npos) << app->window.undo_offer->what;

  ASSERT_TRUE(settle());
  std::set<std::string> want;
  for (const std::string& p : everything)
    if (!under_any(p, gone)) want.insert(p);
  EXPECT_EQ(shown_paths(), want);
}

}  // namespace
}  // namespace nv
