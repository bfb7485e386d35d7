/*
 * Runs the indexing job's thread function to its end on the test's own thread and checks what it
 * does after the scan. The hooks are called in a fixed order: scan ended, index saved, exclusions
 * snapshot saved, checked sources recorded. A failing step puts its text into the shared progress,
 * and a failed index save stops the later steps. The first tests use recording hooks to see order
 * and errors; the last one uses the real hooks and reads the written files back.
 */
#include "core/jobs/index_thread.h"

#include <gtest/gtest.h>

#include "core/settings/test_env.h"
#include "core/index/index_file.h"
#include "core/index/index_side_files.h"
#include "core/jobs/exclusion_snapshot.h"
#include "core/settings/index_key.h"
#include "core/scan/scan_fixtures.h"
#include "core/scan/scan_test_support.h"

namespace nv {
namespace {

using testing::make_file;
using testing::ScanTempDir;
using testing::scan_job;

TEST(IndexThread, ScansThenSavesSnapshotsAndRecordsCheckedSources) {
  ScanTempDir tmp;
  make_file(tmp / "a");
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path()});
  // All hooks append to this one list, so a single comparison checks both that each ran once and
  // in which order.
  std::vector<std::string> events;
  IndexThreadHooks hooks;
  hooks.save_index_job = [&]() -> Result<void> {
    // The scan has finished: the name order is built, phase is 3.
    events.push_back("save phase " + std::to_string(job.progress->phase.load()));
    // The sorted part reaches the last entry, so the name order is complete before the save and
    // goes into the file with it.
    EXPECT_EQ(index->read()->sorted_until(), index->read()->entry_total());
    return {};
  };
  hooks.save_exclusions_snapshot = [&]() -> Result<void> {
    events.push_back("snapshot");
    return {};
  };
  hooks.record_checked_sources = [&](const std::vector<std::string>& done) {
    events.push_back("checked " + std::to_string(done.size()));
  };
  // The scanned result is announced whole, before the save begins.
  hooks.scan_ended = [&] {
    events.push_back("scan ended with " + std::to_string(index->read()->live_count()) + " entries");
  };
  index_load_thread(job, hooks);
  // The two entries are the source folder itself and the file "a"; "checked 1" is the one source.
  EXPECT_EQ(events,
            (std::vector<std::string>{"scan ended with 2 entries", "save phase 3", "snapshot", "checked 1"}));
  EXPECT_TRUE(job.progress->finished.load());
  EXPECT_EQ(job.progress->save_error.get(), std::nullopt);
  EXPECT_EQ(index->read()->live_count(), 2u);
}

TEST(IndexThread, FailedSaveIsReportedAndNothingMoreIsWritten) {
  ScanTempDir tmp;
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path()});
  bool snapshot = false, checked = false;
  IndexThreadHooks hooks;
  hooks.save_index_job = []() -> Result<void> { return fail(IoError::other("No space left on device")); };
  // The comma expression notes the call and still returns success, so a wrongly made call would
  // show up in the flag alone.
  hooks.save_exclusions_snapshot = [&]() -> Result<void> { return snapshot = true, Result<void>(); };
  hooks.record_checked_sources = [&](auto&) { checked = true; };
  index_load_thread(job, hooks);
  // The index in memory is usable although the save failed, so the text says both. finished is set
  // in this case too, or a waiting window would never leave the progress display.
  EXPECT_EQ(job.progress->save_error.get(),
            std::optional<std::string>("Index ready; saving failed: No space left on device"));
  EXPECT_FALSE(snapshot);
  EXPECT_FALSE(checked);
  EXPECT_TRUE(job.progress->finished.load());
}

TEST(IndexThread, FailedSnapshotKeepsItsOwnText) {
  ScanTempDir tmp;
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path()});
  IndexThreadHooks hooks;
  hooks.save_exclusions_snapshot = []() -> Result<void> { return fail(IoError::other("read-only file system")); };
  index_load_thread(job, hooks);
  // Unlike a failed index save, this error is passed on without a text in front of it.
  EXPECT_EQ(job.progress->save_error.get(), std::optional<std::string>("read-only file system"));
  EXPECT_TRUE(job.progress->finished.load());
}

}  // namespace
}  // namespace nv

namespace nv {
namespace {

TEST(IndexThread, BuildsFromTheSettingsAndLeavesItsOwnFoldersOut) {
  testing::ScanTempDir home, tree;
  ::nv::testing::ScopedEnv h("HOME", home.path());
  ::nv::testing::ScopedEnv x("XDG_CONFIG_HOME", home / "config");
  testing::make_dir(tree / "docs");
  testing::make_file(tree / "docs/a.txt", 3);
  testing::make_dir(tree / "Index-Data");  // the index folder, inside the indexed tree

  Settings settings = default_settings();
  settings.all_fixed_drives = false;
  settings.folders = {tree.path()};
  settings.index_folder = tree / "Index-Data";
  settings.index_memory_mb = 100;
  settings.preset_temporary = false;  // the tree lies in the temporary folder

  SharedIndex index = make_shared_index();
  auto progress = new_index_progress();
  std::vector<std::string> checked;
  ScanJob job = make_index_scan_job(settings, {}, index, progress, nullptr);
  job.standard_folders = std::vector<std::string>{};
  // The setting asks for 100 MB but the limit comes out as 256 * 1048576 = 268435456 bytes, so
  // small values are raised to a minimum.
  EXPECT_EQ(progress->memory_limit.load(), 256u * 1048576u);
  EXPECT_EQ(job.sources, std::vector<std::string>{tree.path()});
  index_load_thread(job, make_index_thread_hooks(settings, index, progress, nullptr,
                                                 [&](const std::vector<std::string>& done) { checked = done; }));

  EXPECT_TRUE(progress->finished.load());
  EXPECT_EQ(progress->save_error.get(), std::nullopt);
  EXPECT_EQ(checked, std::vector<std::string>{tree.path()});
  const std::string index_path = tree / "Index-Data/index.bin";
  // The key, the sources and the snapshot are all found from the path of index.bin, and the
  // sources are read back under the same key text they were written with.
  EXPECT_EQ(read_index_key(index_path), index_key_text(settings));
  EXPECT_EQ(read_sources_file(index_path, index_key_text(settings)), std::vector<std::string>{tree.path()});
  EXPECT_TRUE(read_exclusions_snapshot(index_path).has_value());
  Result<IndexStore> loaded = load_index_file(index_path, nullptr);
  ASSERT_TRUE(loaded) << loaded.error().message();
  auto rows = testing::index_rows(*loaded);
  // What was saved must equal what is in memory, row for row; the two counts below then pin down
  // single paths.
  EXPECT_EQ(rows, testing::index_rows(*index->read()));
  EXPECT_EQ(rows.count(tree / "docs/a.txt"), 1u);
  EXPECT_EQ(rows.count(tree / "Index-Data"), 0u);
  EXPECT_EQ(loaded->sorted_until(), loaded->entry_total());
}

}  // namespace
}  // namespace nv
