/*
 * Runs index_load_thread over a small temporary folder and checks the steps that follow the scan:
 * saving the index, saving the exclusions snapshot, then recording the checked sources. Each test
 * assigns lambdas to an IndexThreadHooks and calls the function on its own thread, so the outcome
 * can be read as soon as the call returns. A hook's failure ends up as text in the job's
 * save_error, and finished is set either way.
 */
#include "core/index/index_thread.h"

#include <gtest/gtest.h>

#include "scan_fixtures.h"
#include "scan_test_support.h"

namespace nv {
namespace {

using testing::make_file;
using testing::ScanTempDir;
using testing::scan_job;

TEST(IndexThread, ScansThenSavesSnapshotsAndRecordsCheckedSources) {
  ScanTempDir tmp;
  // This file and the scanned folder itself make up the two live entries expected at the end.
  make_file(tmp / "a");
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path()});
  std::vector<std::string> events;
  IndexThreadHooks hooks;
  hooks.save_index_job = [&]() -> Result<void> {
    // The scan has finished: the name order is built, phase is 3.
    events.push_back("save phase " + std::to_string(job.progress->phase.load()));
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
  index_load_thread(job, hooks);
  EXPECT_EQ(events, (std::vector<std::string>{"save phase 3", "snapshot", "checked 1"}));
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
  // The comma expression sets the flag and still returns success, so snapshot stays false only if
  // the hook is not called.
  hooks.save_exclusions_snapshot = [&]() -> Result<void> { return snapshot = true, Result<void>(); };
  hooks.record_checked_sources = [&](auto&) { checked = true; };
  index_load_thread(job, hooks);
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
  // Only this hook is assigned. Its error text reaches save_error without the prefix that a failed
  // index save gets.
  hooks.save_exclusions_snapshot = []() -> Result<void> { return fail(IoError::other("read-only file system")); };
  index_load_thread(job, hooks);
  EXPECT_EQ(job.progress->save_error.get(), std::optional<std::string>("read-only file system"));
  EXPECT_TRUE(job.progress->finished.load());
}

}  // namespace
}  // namespace nv
