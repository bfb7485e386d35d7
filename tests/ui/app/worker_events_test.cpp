// The frame's worker step: events, the end of index jobs and change checks,
// the re-runs of the search, deferred indexing and the background save.
#include "ui/app/worker_events.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "core/jobs/index_thread.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "ui/app/app_fixture.h"
#include "ui/i18n/dates.h"
#include "ui/indexing/index_jobs.h"
#include "ui/state/timers.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An application object whose loader has answered (nothing to index: the
// settings name no folder), with no search pending.
class WorkerEvents : public test::AppFixture {
 protected:
  void SetUp() override {
    // GoogleTest calls only the most derived SetUp(), so the base fixture's must be called here by
    // hand, and before build_idle() works on the application.
    AppFixture::SetUp();
    build_idle();
  }

  // A finished index job as the index build leaves it.
  std::shared_ptr<IndexProgress> finished_job() {
    // No thread stands behind this job; it is only marked as finished. The returned pointer and
    // the job share one progress object, so a test can still set a stop flag, a save error or a
    // problem count before follow_index_job() reads them.
    auto p = new_index_progress();
    p->finished = true;
    app->jobs.index_job = IndexJob{p, app->jobs.shared_index, 0};
    app->jobs.live_worker->hold_live_changes = true;
    return p;
  }
};

TEST_F(WorkerEvents, EventsInArrivalOrder) {
  const EventSender& events = app->channels.event_sender;
  events.send(CopyTextEvent{"/a/b.txt"});
  events.send(NoticeEvent{"first"});
  events.send(ReportEvent{"Copied 3 items"});
  events.send(OpenPreviewAsEvent{"/tmp/x", "x.txt", 12, 1700000000});
  // One call drains the whole queue. The notice shows the order: "first" is written and then
  // overwritten by the report sent after it.
  take_app_events(*app, host);
  EXPECT_EQ(host.clipboard, (std::vector<std::string>{"/a/b.txt"}));
  EXPECT_EQ(app->window.notice, "Copied 3 items");
  EXPECT_EQ(app->window.dismissable_message, "Copied 3 items");
  ASSERT_TRUE(app->window.preview_state);
  EXPECT_EQ(app->window.preview_state->display_name, "x.txt");
  // Size and time come from the event, not from the file. The date goes through format_date_time()
  // here too, so no fixed date text is expected.
  EXPECT_EQ(app->window.preview_state->header, "12 bytes  |  Modified: " + format_date_time(1700000000));

  // This event carries only a path, which then also serves as the display name.
  events.send(OpenPreviewEvent{"/tmp/y.txt"});
  take_app_events(*app, host);
  EXPECT_EQ(app->window.preview_state->path, "/tmp/y.txt");
  EXPECT_EQ(app->window.preview_state->display_name, "/tmp/y.txt");
  EXPECT_EQ(app->window.preview_state->header, "");  // until the loader has read the file
}

TEST_F(WorkerEvents, CheckHistoryOnlyForTheCurrentIndex) {
  const std::string key = index_key_text(app->settings);
  const std::string path = index_file_path(app->settings);
  CheckHistory history{{"/data", CheckTimes{100, 0}}};
  // The key is right but the path is not: the ".." steps back over "index.bin", so it names a file
  // in the neighbouring folder "other".
  app->channels.event_sender.send(CheckHistoryLoadedEvent{key, path + "/../other/index.bin", history});
  // Now the path is right and the key differs by one character. Either mismatch alone must be
  // enough to drop the history.
  app->channels.event_sender.send(CheckHistoryLoadedEvent{key + "x", path, history});
  take_app_events(*app, host);
  EXPECT_TRUE(app->jobs.check_history.empty());
  app->channels.event_sender.send(CheckHistoryLoadedEvent{key, path, history});
  take_app_events(*app, host);
  EXPECT_EQ(app->jobs.check_history, history);
  // The same path written another way is the same index.
  CheckHistory later{{"/data", CheckTimes{200, 0}}};
  // The doubled slash makes the text differ while the path stays the same, so a plain string
  // comparison would drop this event. The time of 200 instead of 100 shows that it was really
  // taken.
  app->channels.event_sender.send(
      CheckHistoryLoadedEvent{key, fs::path(path).parent_path().string() + "//index.bin", later});
  take_app_events(*app, host);
  EXPECT_EQ(app->jobs.check_history, later);
}

TEST_F(WorkerEvents, AFinishedJobHandsOverToChecksAndLiveMonitoring) {
  auto job = finished_job();
  // A check time is set so that its clearing below can be seen.
  app->timers.last_check_started = host.clock;
  follow_index_job(*app, host);
  EXPECT_FALSE(app->jobs.index_job);
  EXPECT_EQ(app->window.notice, "Indexing finished (100%)");
  EXPECT_FALSE(app->jobs.live_worker->hold_live_changes);
  // The job carries no save error, so the index counts as saved. The next test shows the opposite
  // case.
  EXPECT_FALSE(app->jobs.live_worker->dirty);
  EXPECT_FALSE(app->timers.last_check_started) << "the next idle frame checks every source";
  EXPECT_TRUE(search_pending(app->search)) << "the search runs again";
}

TEST_F(WorkerEvents, AFailedSaveLeavesTheIndexUnsaved) {
  auto job = finished_job();
  job->save_error.set("Index ready; saving failed: No space left on device");
  // Both a save error and two problems are present; the save error decides the notice.
  job->problem_count = 2;
  follow_index_job(*app, host);
  EXPECT_EQ(app->window.notice, "Index ready; saving failed: No space left on device");
  EXPECT_TRUE(app->jobs.live_worker->dirty) << "a background save retries it";
}

TEST_F(WorkerEvents, AJobEndedByItsStopFlagAsksForIndexingAgain) {
  auto job = finished_job();
  job->stop = true;
  // A stopped job can also report a failed save. The stop flag must win: the notice speaks of
  // stopping, and the index is not marked dirty, because a new indexing run is requested instead
  // of another save.
  job->save_error.set("Index ready; saving failed: cancelled");
  app->settings.indexing_paused = true;  // the new job waits
  follow_index_job(*app, host);
  EXPECT_EQ(app->window.notice, "Indexing stopped | 0 items indexed; some folders are incomplete");
  EXPECT_TRUE(app->window.index_requested);
  EXPECT_FALSE(app->jobs.index_job);
  EXPECT_FALSE(app->jobs.live_worker->dirty);
}

TEST_F(WorkerEvents, AWaitingExclusionUpdateKeepsTheRequestToIndex) {
  auto job = finished_job();
  job->stop = true;
  // A waiting exclusion update holds the request back, so follow_index_job() sets it without
  // serving it.
  app->window.pending_exclusion_update = app->settings;
  follow_index_job(*app, host);
  EXPECT_TRUE(app->window.index_requested) << "served once the update is done";
  app->window.pending_exclusion_update.reset();
  run_deferred_indexing(*app, host);
  EXPECT_FALSE(app->window.index_requested);
  EXPECT_TRUE(app->jobs.index_job);
  // This job is a real one on its own thread, so the frames must run until it has been taken down
  // before the fixture goes away.
  ASSERT_TRUE(frames_until([&] { return !app->jobs.index_job; }));
}

TEST_F(WorkerEvents, ProgressReRunsWhileAJobAddsEntries) {
  auto p = new_index_progress();
  app->jobs.index_job = IndexJob{p, app->jobs.shared_index, 0};
  p->count = 10;
  // Searches are counted by generation, so one more generation means exactly one search was sent.
  const std::uint64_t before = app->search.generation_sent;
  host.advance(1s);
  follow_index_job(*app, host);
  EXPECT_EQ(app->search.generation_sent, before + 1);
  // The equal numbers mark this search as a background re-run and not one the user asked for.
  EXPECT_EQ(app->search.background_generation, app->search.generation_sent);
  EXPECT_EQ(host.soonest(), kJobRepaint);
  p->count = 20;
  // The count has grown again, but only half a second has passed and the first re-run has not been
  // answered, so nothing may be sent.
  host.advance(500ms);
  follow_index_job(*app, host);
  EXPECT_EQ(app->search.generation_sent, before + 1) << "at most once a second, and not while pending";
  // Nothing would ever finish this job, as it has no thread, so the test drops it itself.
  app->jobs.index_job.reset();
}

// Regression: the first answer after "Start indexing" waited for index.bin to
// be written, so it came after about twice the scan's time.
TEST_F(WorkerEvents, TheScannedResultIsSearchedBeforeTheSaveEnds) {
  add_file("docs/report.txt");
  add_file("docs/other.txt");
  SharedIndex index = make_shared_index();
  app->jobs.shared_index = index;
  IndexJob job{new_index_progress(), index, 0};
  // The job is moved into the application below, so the test keeps its own pointer to the
  // progress.
  std::shared_ptr<IndexProgress> progress = job.progress;
  ScanJob scan = make_index_scan_job(tree_settings(), {}, index, progress, nullptr);
  scan.standard_folders = std::vector<std::string>{};
  scan.storage = {};  // the scan's own saves are not what this looks at
  std::promise<void> release;
  // A shared_future can be copied into the hook, where a plain future could only be moved.
  std::shared_future<void> released = release.get_future().share();
  IndexThreadHooks hooks;
  // The counter is captured before the job is moved away. The worker's hook and the application's
  // job then share it, which is how the end of the scan becomes known while the save still runs.
  hooks.scan_ended = [ready = job.results_ready] { ready->fetch_add(1); };
  hooks.save_index_job = [released]() -> Result<void> {
    released.wait();  // the final save lasts until the search has been answered
    return {};
  };
  app->jobs.index_job = std::move(job);
  app->search.search_text = "report";
  // The clock stands still: no once-a-second progress re-run falls due.
  app->timers.last_progress_search = host.now();
  // The thread uses scan and hooks by reference and must be joined before they go. Until then only
  // EXPECT checks are used: a failing ASSERT would return early and destroy a joinable thread,
  // which ends the whole test program.
  std::thread worker([&] { index_load_thread(scan, hooks); });

  bool answered = false;
  // The wait is bounded: 4000 rounds of 5 ms are about 20 s, plus the time of the frames
  // themselves.
  for (int i = 0; i < 4000 && !answered; ++i) {
    handle_worker_events(*app, host);
    // Both conditions are needed, since a search may be answered before the scan has added
    // anything. Of the two files only "report.txt" matches "report", hence one row.
    answered = !search_pending(app->search) && app->results.result_rows->size() == 1;
    if (!answered) std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(answered) << "the search answers from the scanned index";
  EXPECT_FALSE(progress->finished.load()) << "while the save still runs";
  EXPECT_TRUE(app->jobs.index_job);
  // The promise must be set before the join; the worker sits in the save hook until then, and the
  // join would never return.
  release.set_value();
  worker.join();
  ASSERT_TRUE(frames_until([&] { return !app->jobs.index_job; }));
  EXPECT_EQ(app->results.result_rows->size(), 1u);
}

TEST_F(WorkerEvents, ReRunAfterLiveChanges) {
  // Three changes are reported while the timers have seen none, which makes a re-run due.
  app->jobs.live_worker->change_generation = 3;
  app->timers.last_refresh_search = host.clock;
  const std::uint64_t before = app->search.generation_sent;
  host.advance(5s);
  rerun_after_changes(*app, host);
  EXPECT_EQ(app->search.generation_sent, before) << "not more than 5 s after the last re-run";
  EXPECT_EQ(host.soonest(), kRefreshWaitRepaint);
  // The limit is strict: at exactly 5 s nothing is sent, one millisecond later the search runs.
  host.advance(1ms);
  rerun_after_changes(*app, host);
  EXPECT_EQ(app->search.generation_sent, before + 1);
  EXPECT_EQ(app->search.background_generation, before + 1);
  // The seen count catches up with the generation, so the same three changes do not cause another
  // re-run.
  EXPECT_EQ(app->timers.seen_change_count, 3u);
}

TEST_F(WorkerEvents, FinishedChangeCheck) {
  auto check = new_index_progress();
  app->jobs.check_job = check;
  // The check is still running, so this call only asks for another frame.
  finish_change_check(*app, host);
  EXPECT_EQ(host.soonest(), kCheckRepaint);
  check->problem_count = 5;
  check->finished = true;
  // This is the stop flag of the running watch; true would tell it to end.
  auto live = std::make_shared<std::atomic<bool>>(false);
  app->jobs.live_stop = live;
  finish_change_check(*app, host);
  EXPECT_FALSE(app->jobs.check_job);
  EXPECT_EQ(app->window.notice, "Check finished | 5 folders unavailable; retry scheduled (F5 to retry now)");
  // The running watch goes on: it hands over what reached it during the
  // check (a restart would lose what reaches neither watch meanwhile).
  EXPECT_FALSE(live->load());
  EXPECT_EQ(app->jobs.live_stop, live);

  // A watch that lost events is started anew.
  app->jobs.live_worker->watch_lost = true;
  // The same progress object serves again, as it is still marked finished.
  app->jobs.check_job = check;
  finish_change_check(*app, host);
  EXPECT_TRUE(live->load()) << "live monitoring restarts";
  // The mark is cleared with the restart, so one loss leads to one restart.
  EXPECT_FALSE(app->jobs.live_worker->watch_lost.load());
}

TEST_F(WorkerEvents, LiveReportReplacesTheRunningWatch) {
  auto old_watch = std::make_shared<std::atomic<bool>>(false);
  app->jobs.live_stop = old_watch;
  auto reports = std::make_shared<LiveReportChannel>();
  app->channels.live_status = reports;
  // The channel is empty here, and it must be kept, or the report sent later would reach nobody.
  take_live_report(*app, host);
  EXPECT_TRUE(app->channels.live_status) << "nothing yet: keep waiting";
  auto new_watch = std::make_shared<std::atomic<bool>>(false);
  reports->send(new_watch);
  take_live_report(*app, host);
  EXPECT_FALSE(app->channels.live_status);
  // The old watch is told to stop, and the new watch's flag takes its place.
  EXPECT_TRUE(old_watch->load());
  EXPECT_EQ(app->jobs.live_stop, new_watch);

  // Paused meanwhile: the new watch ends at once and the old flag stays.
  app->settings.indexing_paused = true;
  auto paused_watch = std::make_shared<std::atomic<bool>>(false);
  // The first report made the application drop the channel, so it is put back for the second one.
  app->channels.live_status = reports;
  reports->send(paused_watch);
  take_live_report(*app, host);
  EXPECT_TRUE(paused_watch->load());
  EXPECT_EQ(app->jobs.live_stop, new_watch);
}

TEST_F(WorkerEvents, IdleWorkOnlyWhileIdle) {
  app->timers.last_mount_read = host.clock;
  // Exactly one interval is enough for the mount list, unlike the strict limit of the background
  // save.
  host.advance(kMountReadInterval);
  app->settings.indexing_paused = true;
  run_idle_work(*app, host);
  EXPECT_FALSE(host.soonest()) << "paused is not idle";
  app->settings.indexing_paused = false;
  run_idle_work(*app, host);
  EXPECT_EQ(app->timers.last_mount_read, host.clock) << "the mount list is read again";
  EXPECT_EQ(host.soonest(), kIdleWake);
}

TEST_F(WorkerEvents, BackgroundSaveAfterTenMinutesOfUnsavedChanges) {
  app->jobs.live_worker->dirty = true;
  app->timers.last_background_save = host.clock;
  // At exactly the interval no save starts; the extra second below takes it past the limit.
  host.advance(kBackgroundSaveInterval);
  run_idle_work(*app, host);
  EXPECT_FALSE(app->jobs.save_running->load());
  host.advance(1s);
  run_idle_work(*app, host);
  // The flag falls in the frame that starts the save, not when the save ends, so a change arriving
  // meanwhile can set it again.
  EXPECT_FALSE(app->jobs.live_worker->dirty);
  ASSERT_TRUE(frames_until([&] { return !app->jobs.save_running->load(); }));
  EXPECT_TRUE(fs::exists(index_bin()));
  EXPECT_FALSE(app->jobs.live_worker->dirty);
}

TEST_F(WorkerEvents, AFailedBackgroundSaveIsRetriedLater) {
  // A plain file where a folder is needed makes the write fail for every user, even for root, whom
  // missing permissions would not stop.
  std::ofstream(temp_ / "file") << "not a folder";
  BackgroundSaveInputs in;
  in.handles = index_job_handles(*app);
  in.handles.index_path = temp_ / "file/index.bin";
  in.handles.key_text = "k";
  in.progress = new_index_progress();
  in.save_running = app->jobs.save_running;
  // The caller raises this flag before the save starts, and the save function lowers it, on
  // failure too. Left raised, it would block deferred indexing.
  in.save_running->store(true);
  // Called directly on the test's thread, so the results can be read at once without waiting.
  save_index_thread(in);
  EXPECT_FALSE(in.save_running->load());
  EXPECT_TRUE(app->jobs.live_worker->dirty);
  take_app_events(*app, host);
  // rfind() with position 0 tests for a prefix; the rest of the text depends on the system's
  // error.
  EXPECT_EQ(app->window.notice.rfind("Saving failed: ", 0), 0u) << app->window.notice;
}

TEST_F(WorkerEvents, DeferredIndexingWaitsForWhatBlocksIt) {
  app->window.index_requested = true;
  // The two blockers are set one at a time, and the request must survive each; only with both gone
  // is it taken and a job started.
  app->jobs.save_running->store(true);
  run_deferred_indexing(*app, host);
  EXPECT_TRUE(app->window.index_requested);
  app->jobs.save_running->store(false);
  app->window.exclusion_update_running = true;
  run_deferred_indexing(*app, host);
  EXPECT_TRUE(app->window.index_requested);
  app->window.exclusion_update_running = false;
  run_deferred_indexing(*app, host);
  EXPECT_FALSE(app->window.index_requested);
  EXPECT_TRUE(app->jobs.index_job);
  ASSERT_TRUE(frames_until([&] { return !app->jobs.index_job; }));
}

}  // namespace
}  // namespace nv
