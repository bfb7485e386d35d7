// The end of the window: the close request parks the final save, which saves
// only a changed index, after a background save, and says so when it fails.
#include "ui/indexing/exit_save.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "core/index/index_file.h"
#include "ui/app/app_fixture.h"
#include "ui/shell/exit_job_slot.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

// The entry goes straight into the index, which leaves the worker's dirty flag unset, so a test
// that expects a file must set dirty itself.
ExitJob job_for(const std::string& index_path) {
  ExitJob job;
  job.index_path = index_path;
  job.key_text = "v2|false|0:|0:";
  job.save_lock = std::make_shared<std::mutex>();
  job.index = make_shared_index();
  {
    // The inner scope drops the write handle before the worker and the save use the same index.
    auto w = job.index->write();
    w->insert_entry_next("/data", kNoEntry, true, 0, 0);
  }
  job.live_worker = new_index_worker_shared(job.index, nullptr, {});
  job.journal = new_journal_state();
  return job;
}

TEST(ExitSave, SavesOnlyAChangedIndex) {
  nv::testing::TempDir dir("nvfind-exit");
  // The test never creates idx, so the second run also shows that the save makes the missing
  // folder.
  const std::string path = dir / "idx/index.bin";
  ExitJob job = job_for(path);
  run_exit_save_job(job);
  EXPECT_FALSE(fs::exists(path)) << "unchanged since the last save";

  job.live_worker->dirty = true;
  run_exit_save_job(job);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_TRUE(fs::exists(dir / "idx/index.key"));
  EXPECT_FALSE(job.live_worker->dirty);
}

TEST(ExitSave, AFailedSaveIsReportedOnStandardError) {
  nv::testing::TempDir dir("nvfind-exit");
  // A regular file stands where the path needs a folder, so nothing can be created below it,
  // whatever rights the test runs with.
  std::ofstream(dir / "file") << "not a folder";
  ExitJob job = job_for(dir / "file/index.bin");
  job.live_worker->dirty = true;
  ::testing::internal::CaptureStderr();
  run_exit_save_job(job);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("Saving failed: ", 0), 0u) << err;
  EXPECT_EQ(err.back(), '\n');
}

TEST(ExitSave, WaitsForABackgroundSaveThatStillRuns) {
  nv::testing::TempDir dir("nvfind-exit");
  const std::string path = dir / "index.bin";
  ExitJob job = job_for(path);
  job.live_worker->dirty = true;
  // The test thread plays the background save: it holds the same mutex the job reaches through
  // save_lock.
  std::unique_lock running_save(*job.save_lock);
  std::atomic<bool> done{false};
  std::thread exit_thread([&] {
    run_exit_save_job(job);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(done) << "the exit save must wait for save_lock";
  EXPECT_FALSE(fs::exists(path));
  // The lock must go before the join, since the exit thread waits for it and the two would
  // otherwise wait for each other.
  running_save.unlock();
  exit_thread.join();
  EXPECT_TRUE(fs::exists(path));
}

using CloseRequest = test::AppFixture;

TEST_F(CloseRequest, StopsTheJobsAndParksTheFinalSave) {
  write_settings_file(tree_settings());
  build();
  // The slot belongs to the whole process, so a save parked by an earlier test has to be taken out
  // before the first expectation looks.
  ExitJobSlot::instance().take();
  auto job = new_index_progress();
  // The job and the live worker share one pause flag, so a single store pauses or resumes both.
  job->paused = app->jobs.live_worker->progress->paused;
  job->paused->store(true);
  app->jobs.index_job = IndexJob{job, app->jobs.shared_index, 0};
  auto check = new_index_progress();
  app->jobs.check_job = check;
  // The local pointer keeps the flag readable after the handler has dropped its own reference.
  auto live = std::make_shared<std::atomic<bool>>(false);
  app->jobs.live_stop = live;

  handle_close_request(*app, host);
  EXPECT_FALSE(ExitJobSlot::instance().take()) << "no close request in this frame";

  host.closing = true;
  handle_close_request(*app, host);
  EXPECT_TRUE(live->load());
  EXPECT_FALSE(app->jobs.live_stop);
  EXPECT_FALSE(job->paused->load()) << "paused workers run on to their stop checks";
  EXPECT_TRUE(app->jobs.live_worker->hold_live_changes);
  EXPECT_TRUE(job->stop);
  EXPECT_TRUE(check->stop);
  // The frame parks the save in the program's one slot, where `main` takes it
  // after the run loop.
  auto parked = ExitJobSlot::instance().take();
  ASSERT_TRUE(parked);

  // The parked job saves the index that changed.
  app->jobs.live_worker->dirty = true;
  (*parked)();
  EXPECT_TRUE(fs::exists(index_bin()));
  // This job was set by hand with no thread behind it, so nothing else would end it.
  app->jobs.index_job.reset();
}

TEST_F(CloseRequest, ADemoRunParksNothing) {
  build(AppStart{std::nullopt, "", true, std::nullopt});
  ExitJobSlot::instance().take();
  host.closing = true;
  handle_close_request(*app, host);
  EXPECT_FALSE(ExitJobSlot::instance().take());
}

TEST_F(CloseRequest, OnExitStopsTheLoaderAndTheJobs) {
  write_settings_file(tree_settings());
  build();
  auto job = new_index_progress();
  app->jobs.index_job = IndexJob{job, app->jobs.shared_index, 0};
  // Only the stop flags are checked here; the job has no thread, so it is cleared by hand
  // afterwards.
  on_exit(*app);
  EXPECT_TRUE(job->stop);
  EXPECT_TRUE(app->jobs.loader_progress->stop);
  app->jobs.index_job.reset();
}

}  // namespace
}  // namespace nv
