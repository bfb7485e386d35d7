// Index jobs: when start_indexing refuses or defers, when a job starts from
// an empty index, what the build thread leaves on disk and in its outcome,
// and the check history a job records.
#include "ui/indexing/index_jobs.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/index/index_file.h"
#include "core/index/index_side_files.h"
#include "core/jobs/index_thread.h"
#include "core/live/check_history.h"
#include "core/remote/server_path.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "ui/app/app_fixture.h"
#include "ui/indexing/live_start.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An application object whose loader has answered with nothing to index (the
// settings name no folder), no search pending.
class IndexJobs : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    build_idle();
  }

  // The events waiting for the window, in order.
  std::vector<AppEvent> events() { return app->channels.event_receiver->drain(); }

  // Inputs for the build thread over `settings` into `index`.
  IndexBuildInputs build_inputs(const Settings& settings, SharedIndex index) {
    // Each call makes its own lock, journal and progress, so a build run directly does not wait on
    // the application's own jobs. Only the event sender is the application's, which is how
    // events() sees what the build posts.
    IndexBuildInputs in;
    in.handles.events = app->channels.event_sender;
    in.handles.index_path = index_file_path(settings);
    in.handles.key_text = index_key_text(settings);
    in.handles.save_lock = std::make_shared<std::mutex>();
    in.handles.journal = new_journal_state();
    in.handles.index = std::move(index);
    in.settings = clone_settings(settings);
    in.progress = new_index_progress();
    return in;
  }

  // An index holding one source root (the tree) and one file in it.
  SharedIndex index_with_tree_root() {
    SharedIndex index = make_shared_index();
    auto w = index->write();
    const EntryId root = w->insert_entry_next(tree(), kNoEntry, true, 0, kMissingTime);
    // The file is inserted after its root because it needs the root's id as its parent. It is an
    // entry in the index only; nothing is written to disk here.
    w->insert_entry_next("kept.txt", root, false, 1, 1'600'000'000);
    return index;
  }
};

TEST_F(IndexJobs, RefusedOrDeferredByWhatElseRuns) {
  struct Case {
    const char* what;
    // Puts the freshly built application into the one state under test, just before the start is
    // requested.
    std::function<void(MainApp&)> set;
    bool deferred;  // index_requested; otherwise the request is dropped
  };
  const Case cases[] = {
      {"an index job runs", [](MainApp& a) { a.jobs.index_job = IndexJob{new_index_progress(), a.jobs.shared_index, 0}; },
       false},
      {"an exclusion update runs", [](MainApp& a) { a.window.exclusion_update_running = true; }, false},
      {"an exclusion update waits", [](MainApp& a) { a.window.pending_exclusion_update = a.settings; }, false},
      {"indexing is paused", [](MainApp& a) { a.settings.indexing_paused = true; }, true},
      {"the first-run setup is open",
       [](MainApp& a) { a.window.setup_dialog = index_choice_from_settings(a.settings, {}, /*first_run=*/true); }, true},
      {"the loader has not answered",
       [](MainApp& a) { a.channels.loader_result = std::make_shared<Channel<LoaderResult>>(); }, true},
      {"a background save runs", [](MainApp& a) { a.jobs.save_running->store(true); }, true},
  };
  for (const Case& c : cases) {
    // A new application for each case keeps the state set by one from reaching the next.
    build();
    // Both waits leave the case's own state as the only obstacle. An unanswered loader alone would
    // defer the request and hide what the case is about.
    ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels) && !search_pending(app->search); })) << c.what;
    c.set(*app);
    // The first case places a job itself, so the expectation compares with the state before the
    // call: true stays true there, and false stays false in the others.
    const bool had_job = app->jobs.index_job.has_value();
    const SharedIndex before = app->jobs.shared_index;
    // A marker text: if it survives, the refused or deferred request said nothing to the user.
    app->window.notice = "before";
    // Rebuild is the mode that always starts from an empty index, so it is the hardest test that a
    // refusal leaves the index alone.
    start_indexing(*app, host, IndexMode::rebuild);
    EXPECT_EQ(app->jobs.index_job.has_value(), had_job) << c.what;
    EXPECT_EQ(app->window.index_requested, c.deferred) << c.what;
    EXPECT_EQ(app->jobs.shared_index, before) << c.what << ": not even a rebuild empties the index";
    EXPECT_EQ(app->window.notice, "before") << c.what;
    app->jobs.index_job.reset();
  }
  // An update of the setup window that is not the first run does not defer.
  build();
  ASSERT_TRUE(frames_until([&] { return loader_answered(app->channels) && !search_pending(app->search); }));
  app->window.setup_dialog = index_choice_from_settings(app->settings, {}, /*first_run=*/false);
  start_indexing(*app, host, IndexMode::normal);
  EXPECT_TRUE(app->jobs.index_job);
  EXPECT_EQ(app->window.notice, "Indexing in the background");
  // The job runs on a thread of its own; the frames go on until the window has taken in its end,
  // so that it does not outlive the test.
  ASSERT_TRUE(frames_until([&] { return !app->jobs.index_job; }));
}

TEST_F(IndexJobs, FreshWhenTheStoredKeyDoesNotFit) {
  const std::string key = index_key_text(app->settings);
  // An empty text, as opposed to a matching one, counts as a key that does not fit.
  EXPECT_TRUE(index_job_starts_fresh(IndexMode::normal, app->settings, ""));
  // One extra character at the end is enough for a fresh start, so a stored key that merely begins
  // with the right text does not count.
  EXPECT_TRUE(index_job_starts_fresh(IndexMode::normal, app->settings, key + "x"));
  EXPECT_FALSE(index_job_starts_fresh(IndexMode::normal, app->settings, key));
  EXPECT_TRUE(index_job_starts_fresh(IndexMode::rebuild, app->settings, key)) << "a rebuild always starts empty";
}

TEST_F(IndexJobs, StartingAJobReplacesTheIndexOnlyWhenFresh) {
  const std::string path = index_file_path(app->settings);
  const std::string key = index_key_text(app->settings);
  struct Case {
    const char* what;
    // The cases run in order on one index path and each finds what the job before it left there,
    // so every prepare puts the key file into its own state first.
    std::function<void()> prepare;
    IndexMode mode;
    bool fresh;
  };
  const Case cases[] = {
      {"index.key missing", [&] { fs::remove(index_key_path(path)); }, IndexMode::normal, true},
      {"index.key unreadable",
       [&] {
         fs::remove(index_key_path(path));
         // A folder at the key's path exists but cannot be read as a file, which differs from the
         // missing key of the case above.
         fs::create_directories(index_key_path(path));
       },
       IndexMode::normal, true},
      {"index.key of other settings",
       [&] {
         // The case before put a folder at this path, and it has to be gone before a key file can
         // be written there.
         fs::remove_all(index_key_path(path));
         ASSERT_TRUE(write_index_key(path, key + "|other"));
       },
       IndexMode::normal, true},
      {"index.key fits", [&] { ASSERT_TRUE(write_index_key(path, key)); }, IndexMode::normal, false},
      {"index.key fits, Rebuild", [&] { ASSERT_TRUE(write_index_key(path, key)); }, IndexMode::rebuild, true},
  };
  for (const Case& c : cases) {
    c.prepare();
    // Each case starts with a new index object, so comparing pointers afterwards tells whether the
    // start replaced it.
    app->jobs.shared_index = index_with_tree_root();
    app->results.selection = RowSelection{};
    // The range excludes its end: 0 to 1 selects row 0 alone, hence the count of 1 when the index
    // is kept. With a replaced index the selected rows no longer exist, so the count must be 0.
    add_selection_range(app->results.selection, 0, 1);
    const SharedIndex before = app->jobs.shared_index;
    start_indexing(*app, host, c.mode, std::vector<std::string>{tree()});
    ASSERT_TRUE(app->jobs.index_job) << c.what;
    EXPECT_EQ(app->jobs.shared_index != before, c.fresh) << c.what;
    // Whether kept or replaced, the job must fill the very index the window shows, or its results
    // would never appear.
    EXPECT_EQ(app->jobs.index_job->index, app->jobs.shared_index) << c.what;
    EXPECT_EQ(app->results.selection.count(), c.fresh ? 0u : 1u) << c.what;
    EXPECT_TRUE(app->jobs.live_worker->hold_live_changes) << c.what;
    // The next case needs this job to be over, because a start is dropped while another job runs.
    ASSERT_TRUE(frames_until([&] { return !app->jobs.index_job; })) << c.what;
  }
}

TEST_F(IndexJobs, AJobStopsTheChangeCheckAndTheLiveWatch) {
  // The test keeps its own references to the check and the watch flag, because the start lets go
  // of the application's and the flags are read after that.
  auto check = new_index_progress();
  app->jobs.check_job = check;
  auto watch = std::make_shared<std::atomic<bool>>(false);
  app->jobs.live_stop = watch;
  auto report = std::make_shared<LiveReportChannel>();
  app->channels.live_status = report;
  start_indexing(*app, host, IndexMode::normal);
  ASSERT_TRUE(app->jobs.index_job);
  // Two steps are checked for each: the stop flag is raised for whoever still runs, and the
  // application forgets the handle.
  EXPECT_TRUE(check->stop);
  EXPECT_FALSE(app->jobs.check_job);
  EXPECT_TRUE(watch->load());
  EXPECT_FALSE(app->jobs.live_stop);
  EXPECT_FALSE(app->channels.live_status) << "a pending start report is dropped";
  ASSERT_TRUE(frames_until([&] { return !app->jobs.index_job; }));
}

TEST_F(IndexJobs, AFreshJobIndexesEverySourceNotOnlyTheGivenOnes) {
  add_file("a.txt");
  Settings s = tree_settings();
  app->settings = clone_settings(s);
  // Without a stored key the normal mode starts fresh, and this is what makes the job ignore the
  // list it is given.
  fs::remove(index_key_path(index_file_path(s)));
  start_indexing(*app, host, IndexMode::normal, std::vector<std::string>{"/nowhere/else"});
  ASSERT_TRUE(app->jobs.index_job);
  ASSERT_TRUE(frames_until([&] { return !app->jobs.index_job; }));
  auto r = app->jobs.shared_index->read();
  // The index was emptied, so scanning just the given path would lose the tree. One root named
  // after the tree shows that the settings' sources were used instead.
  ASSERT_EQ(r->roots().size(), 1u);
  EXPECT_EQ(r->name(r->roots()[0]), tree());
}

// A server that cannot be reached was never named in the notice: the job end
// did not read the list where the scan records such servers. Here the real
// job lists a plain FTP server on a closed port of this machine.
TEST_F(IndexJobs, AnUnreachableServerIsNamedInTheIndexingNotice) {
  add_file("a.txt");
  std::uint16_t port = 0;
  {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // The zeroed address leaves the port at 0, which makes bind pick a free one; getsockname then
    // reads back which it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    // The socket address holds the port in network byte order, while the server record takes a
    // plain number.
    port = ntohs(addr.sin_port);
    ::close(fd);  // bound, never listening, closed: the port refuses
  }
  Settings s = tree_settings();
  ServerRecord ftp;
  ftp.host = "127.0.0.1";
  ftp.folder = "/pub";
  ftp.port = port;
  ftp.protocol = ServerProtocol::Ftp;
  s.servers.push_back(ftp);
  // The expected name is built from the same record the job gets, so the test does not spell out
  // the text format or the chosen port.
  const std::string server = server_path_text(s.servers.back());
  app->settings = clone_settings(s);
  // The local tree is still indexed; the refused connection costs the job one source and ends up
  // as a remark in its notice.
  start_indexing(*app, host, IndexMode::normal);
  ASSERT_TRUE(app->jobs.index_job);
  ASSERT_TRUE(frames_until([&] { return !app->jobs.index_job; }));
  const std::string notice = app->window.notice;
  EXPECT_NE(notice.find(" | Offline sources skipped: "), std::string::npos) << notice;
  EXPECT_NE(notice.find(server + " (Could not connect"), std::string::npos) << notice;
}

TEST_F(IndexJobs, APartialJobWritesIndexSourcesFirst) {
  Settings s = tree_settings();
  const std::string path = index_file_path(s);
  const std::string key = index_key_text(s);
  SharedIndex index = index_with_tree_root();
  {
    auto r = index->read();
    // An index.bin has to be there first, since index.sources cannot be written without it.
    ASSERT_TRUE(save_index_file(*r, path, nullptr));
  }
  ASSERT_TRUE(write_index_key(path, key));
  // With the old file gone, an index.sources that appears later can only come from this job.
  fs::remove(index_sources_path(path));

  // Paused before its scan, the job shows what it wrote first: the roots the
  // index held.
  IndexBuildInputs in = build_inputs(s, index);
  in.sources = std::vector<std::string>{tree()};
  in.partial = true;
  // The flag is set before the thread starts, so the job cannot slip into its scan before the test
  // looks.
  in.progress->paused->store(true);
  // The thread moves from its own copy of the inputs. Both copies point to the same progress
  // object, which lets the test watch and resume the job through `in`.
  std::thread job([in]() mutable { index_build_thread(std::move(in)); });
  // Polls for at most 2000 times 5 ms, about 10 seconds, and stops as soon as the file is there.
  for (int i = 0; i < 2000 && !fs::exists(index_sources_path(path)); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(read_sources_file(path, key), (std::vector<std::string>{tree()}));
  // Still unfinished while the file already exists: the roots were written ahead of the scan, not
  // with the final save.
  EXPECT_FALSE(in.progress->finished);
  // The job has to be resumed before the join, or the join would wait on a paused job.
  in.progress->paused->store(false);
  job.join();
  EXPECT_TRUE(in.progress->finished);

  // A fresh job records no old roots: its scan starts from a sources file
  // that covers nothing.
  fs::remove(index_sources_path(path));
  IndexBuildInputs fresh = build_inputs(s, make_shared_index());
  fresh.fresh = true;
  fresh.progress->paused->store(true);
  std::thread fresh_job([fresh]() mutable { index_build_thread(std::move(fresh)); });
  std::this_thread::sleep_for(100ms);
  const auto recorded = read_sources_file(path, key);
  // Both a missing file and an empty list are accepted, as either one means that no source counts
  // as covered.
  EXPECT_TRUE(!recorded || recorded->empty());
  fresh.progress->paused->store(false);
  fresh_job.join();
}

TEST_F(IndexJobs, OutcomeTextsOfFailedWrites) {
  add_file("a.txt");
  {
    // index.sources cannot be written without index.bin: the job goes on
    // and its outcome is the error's own text.
    Settings s = tree_settings();
    const std::string path = index_file_path(s);
    fs::remove(path);
    fs::remove(index_sources_path(path));
    IndexBuildInputs in = build_inputs(s, index_with_tree_root());
    in.sources = std::vector<std::string>{tree()};
    // A partial job is the kind that writes index.sources before its scan, so this flag is needed
    // to reach the failing write.
    in.partial = true;
    // Runs the build on the test's own thread, so the outcome can be read as soon as the call
    // returns.
    index_build_thread(in);
    ASSERT_TRUE(in.progress->finished);
    const auto outcome = in.progress->save_error.get();
    ASSERT_TRUE(outcome);
    // That wording is kept for a failed save of the index itself; here index.bin is written and
    // only the file beside it failed.
    EXPECT_EQ(outcome->find("saving failed"), std::string::npos) << *outcome;
    EXPECT_TRUE(fs::exists(path)) << "the scan and the save went on";
  }
  {
    // The exclusions snapshot cannot be written: its error is the outcome.
    Settings s = tree_settings();
    const std::string path = index_file_path(s);
    const std::string blocker = fs::path(path).replace_extension("exclusions").string();
    fs::remove(blocker);
    // A folder with something in it cannot be opened as a file, and a plain remove does not clear
    // it away either.
    fs::create_directories(blocker + "/full");
    IndexBuildInputs in = build_inputs(s, make_shared_index());
    in.fresh = true;
    index_build_thread(in);
    // The blocker goes before the assertions, so that a failing one does not leave it behind.
    fs::remove_all(blocker);
    const auto outcome = in.progress->save_error.get();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->find("saving failed"), std::string::npos) << *outcome;
    EXPECT_TRUE(fs::exists(path));
  }
  {
    // The index itself cannot be saved: "Index ready; saving failed: {e}",
    // no snapshot and no check history.
    std::ofstream(temp_ / "file") << "not a folder";
    Settings s = tree_settings();
    // The index folder would lie below a regular file, so it cannot be created and the save of
    // index.bin fails.
    s.index_folder = temp_ / "file/index";
    IndexBuildInputs in = build_inputs(s, make_shared_index());
    in.fresh = true;
    // Draining the channel first means the loop below sees just the events of this build.
    events();
    index_build_thread(in);
    const auto outcome = in.progress->save_error.get();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->rfind("Index ready; saving failed: ", 0), 0u) << *outcome;
    for (const AppEvent& e : events()) EXPECT_FALSE(std::holds_alternative<CheckHistoryLoadedEvent>(e));
  }
}

TEST_F(IndexJobs, CheckHistoryTimesOfAJob) {
  constexpr std::int64_t start = 1'700'000'000;
  // The job lasts 1000 seconds, which keeps its start and its end apart: a complete check is dated
  // by the start, the last try by the end.
  constexpr std::int64_t end = start + 1000;
  struct Case {
    const char* what;
    CheckTimes earlier;  // the source's times before the job (0, 0: none)
    bool completed;
    std::int64_t now;
    bool due;
  };
  // A source is due once its last success is 86400 seconds old and its last try 900 seconds old.
  // At end + 900, a success from end - 72000 is 72900 seconds old, so nothing is due though the
  // retry wait is over. One from end - 90000 is 90900 seconds old, so the source is due.
  const Case cases[] = {
      {"completed, a day after its start less a second", {}, true, start + 86399, false},
      {"completed, a day after its start", {}, true, start + 86400, true},
      {"incomplete, 14:59 after the end", {}, false, end + 899, false},
      {"incomplete, 15 min after the end", {}, false, end + 900, true},
      {"incomplete, an earlier complete check 20 h old", {end - 72000, end - 72000}, false, end + 900, false},
      {"incomplete, an earlier complete check 25 h old", {end - 90000, end - 90000}, false, end + 900, true},
  };
  for (const Case& c : cases) {
    CheckHistory history;
    if (c.earlier != CheckTimes{}) history["/data"] = c.earlier;
    const std::vector<std::string> sources{"/data"};
    // An empty completed list stands for a job that tried the source but did not get through it.
    const std::vector<std::string> completed = c.completed ? sources : std::vector<std::string>{};
    record_finished_check(history, sources, completed, start, end);
    EXPECT_EQ(history["/data"].last_check, end) << c.what;
    // An incomplete check leaves the earlier success as it was, which is 0 when there was none.
    EXPECT_EQ(history["/data"].last_success, c.completed ? start : c.earlier.last_success) << c.what;
    EXPECT_EQ(source_check_due(history, c.now, "/data"), c.due) << c.what;
  }
}

TEST_F(IndexJobs, AJobSavesAndSendsItsCheckHistory) {
  add_file("a.txt");
  Settings s = tree_settings();
  const std::string path = index_file_path(s);
  const std::string key = index_key_text(s);
  const std::string server = "sftp://nowhere.invalid/srv";  // no lister here: never complete
  IndexBuildInputs in = build_inputs(s, make_shared_index());
  in.fresh = true;
  in.sources = std::vector<std::string>{tree(), server};
  events();
  // The clock is read on both sides of the build, so the recorded times can be checked against a
  // range instead of an exact second.
  const std::int64_t before = std::time(nullptr);
  index_build_thread(in);
  const std::int64_t after = std::time(nullptr);
  ASSERT_TRUE(in.progress->finished);
  EXPECT_FALSE(in.progress->save_error.get()) << *in.progress->save_error.get();

  const CheckHistory saved = load_check_history(path, key);
  ASSERT_TRUE(saved.contains(tree()));
  ASSERT_TRUE(saved.contains(server));
  const CheckTimes local = saved.at(tree());
  const CheckTimes remote = saved.at(server);
  EXPECT_GE(local.last_success, before);
  EXPECT_LE(local.last_success, local.last_check);
  EXPECT_LE(local.last_check, after);
  // A source that was never completed keeps 0 as its success, yet its last try is recorded so that
  // the retry wait can be counted.
  EXPECT_EQ(remote.last_success, 0);
  EXPECT_GE(remote.last_check, local.last_success);
  // An hour after the build the tree's success is far less than a day old, so it is not due.
  EXPECT_FALSE(source_check_due(saved, after + 3600, tree()));
  // With no success on record, the server is due again exactly 900 seconds after the last try.
  EXPECT_TRUE(source_check_due(saved, remote.last_check + 900, server));

  bool sent = false;
  for (AppEvent& e : events()) {
    if (auto* loaded = std::get_if<CheckHistoryLoadedEvent>(&e)) {
      // The window gets the history together with its key and index path, and all three must match
      // what was saved.
      sent = true;
      EXPECT_EQ(loaded->key, key);
      EXPECT_EQ(loaded->index_path, path);
      EXPECT_EQ(loaded->history, saved);
    }
  }
  EXPECT_TRUE(sent);
}

TEST_F(IndexJobs, TheBuildAnnouncesEachWholeResultToTheWindow) {
  add_file("a.txt");
  IndexBuildInputs in = build_inputs(tree_settings(), make_shared_index());
  in.fresh = true;
  // The test keeps a reference to the counter it hands to the build, so it can read the total
  // afterwards.
  auto ready = std::make_shared<std::atomic<std::uint64_t>>(0);
  in.results_ready = ready;
  index_build_thread(in);
  ASSERT_TRUE(in.progress->finished);
  // At least the tree's save and the final save each follow an
  // announcement; the window re-runs its search on each.
  EXPECT_GE(ready->load(), 2u);
}

TEST_F(IndexJobs, AFailedCheckHistorySaveIsANotice) {
  add_file("a.txt");
  Settings s = tree_settings();
  const std::string path = index_file_path(s);
  fs::remove(check_history_path(path));
  // A folder with content at the history's path makes that one write fail, while index.bin beside
  // it can still be saved.
  fs::create_directories(check_history_path(path) + "/full");
  IndexBuildInputs in = build_inputs(s, make_shared_index());
  in.fresh = true;
  events();
  index_build_thread(in);
  fs::remove_all(check_history_path(path));
  // A lost check history does not count as a failed index save: the job's outcome stays empty and
  // the error travels as a notice event instead.
  EXPECT_FALSE(in.progress->save_error.get());
  bool notice = false, loaded = false;
  for (AppEvent& e : events()) {
    if (auto* n = std::get_if<NoticeEvent>(&e)) notice = n->text.rfind("Could not save check history: ", 0) == 0;
    loaded = loaded || std::holds_alternative<CheckHistoryLoadedEvent>(e);
  }
  EXPECT_TRUE(notice);
  EXPECT_TRUE(loaded) << "the window gets the history all the same";
}

TEST_F(IndexJobs, TheBuildHoldsTheSaveLockUntilItHasFinished) {
  add_file("a.txt");
  IndexBuildInputs in = build_inputs(tree_settings(), make_shared_index());
  in.fresh = true;
  auto lock = in.handles.save_lock;
  auto progress = in.progress;
  // Taken before the thread starts, so the build finds the lock held from its first moment.
  std::unique_lock held(*lock);
  std::thread job([in]() mutable { index_build_thread(std::move(in)); });
  std::this_thread::sleep_for(50ms);
  // A count of 0 after the wait shows that the lock is taken before the scan, not just around the
  // final write.
  EXPECT_EQ(progress->count.load(), 0u) << "nothing is scanned while a save holds the lock";
  // The build cannot get on until this release, so it has to come before the wait for `finished`.
  held.unlock();
  // Gives the build about 10 seconds at most; the assertion below then reports a build that did
  // not end.
  for (int i = 0; i < 2000 && !progress->finished; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(progress->finished);
  // Once `finished` shows, the lock is free or about to be: the window's next
  // save never overlaps the job's own.
  std::unique_lock after(*lock);
  job.join();
}

TEST_F(IndexJobs, AThreadThatCannotStartLeavesNoJobRunning) {
  // Every thread start fails while the process has no room for one more.
  app->jobs.shared_index = index_with_tree_root();
  const SharedIndex before = app->jobs.shared_index;
  // The refusal is switched on for this one call and off right after it, so later thread starts
  // work again.
  app->threads.refuse_new_threads_for_tests(true);
  // A rebuild would normally swap in an empty index, so an unchanged pointer shows that a failed
  // start does not cost the user the old one.
  start_indexing(*app, host, IndexMode::rebuild);
  app->threads.refuse_new_threads_for_tests(false);
  EXPECT_FALSE(app->jobs.index_job);
  EXPECT_EQ(app->jobs.shared_index, before) << "the shown index stays";
  // A started job holds live changes back until it is done. With no thread there would be no job
  // end to release them, so the hold must not remain.
  EXPECT_FALSE(app->jobs.live_worker->hold_live_changes);
  EXPECT_EQ(app->window.notice, "Could not start a background task; try again in a moment");
}

}  // namespace
}  // namespace nv
