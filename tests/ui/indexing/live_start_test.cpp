// Starting live monitoring: when a start is refused, what the start thread
// hands the live workers and the watch, and why no watch is left running
// when the window no longer waits for its report.
#include "ui/indexing/live_start.h"

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "core/index/entry_names.h"
#include "core/rules/exclusion_matcher.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "ui/app/app_fixture.h"

namespace nv {
namespace {

using namespace std::chrono_literals;

// A watcher that records what it was given and watches until told to stop.
class FakeWatcher : public LiveWatcher {
 public:
  void run(LiveWatchInputs in) override {
    std::unique_lock lk(mu_);
    runs_.push_back(in);
    cv_.notify_all();
    while (!in.stop->load() && !in.worker->progress->stop.load()) {
      lk.unlock();
      std::this_thread::sleep_for(2ms);
      lk.lock();
    }
    ended_ += 1;
    cv_.notify_all();
  }
  bool wait_for_runs(std::size_t n) {
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, 10s, [&] { return runs_.size() >= n; });
  }
  std::vector<LiveWatchInputs> runs() {
    std::lock_guard lk(mu_);
    return runs_;
  }
  bool wait_for_ends(int n) {
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, 10s, [&] { return ended_ >= n; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<LiveWatchInputs> runs_;
  int ended_ = 0;
};

class LiveStart : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    write_settings_file(tree_settings());
    build();
    ASSERT_TRUE(frames_until([&] {
      return loader_answered(app->channels) && !app->jobs.index_job && !search_pending(app->search);
    }));
    // The job's end started a change check, whose end starts a watch of the
    // standard watcher: let both finish and report.
    ASSERT_TRUE(frames_until_checked());
    ASSERT_TRUE(frames_until([&] { return !app->channels.live_status; }));
    watcher = std::make_shared<FakeWatcher>();
    app->jobs.live_watcher = watcher;
    host.forget();
  }

  std::shared_ptr<FakeWatcher> watcher;
};

TEST_F(LiveStart, Refusals) {
  struct Case {
    const char* what;
    std::function<void(MainApp&)> set;
  };
  const Case cases[] = {
      {"indexing is paused", [](MainApp& a) { a.settings.indexing_paused = true; }},
      {"a start is under way", [](MainApp& a) { a.channels.live_status = std::make_shared<LiveReportChannel>(); }},
      {"a demo run", [](MainApp& a) { a.demo_mode = true; }},
      {"an exclusion update runs", [](MainApp& a) { a.window.exclusion_update_running = true; }},
      {"an exclusion update waits", [](MainApp& a) { a.window.pending_exclusion_update = a.settings; }},
      {"the first-run setup waits for its choice",
       [](MainApp& a) { a.window.setup_dialog = index_choice_from_settings(a.settings, {}, /*first_run=*/true); }},
  };
  for (const Case& c : cases) {
    auto running = std::make_shared<std::atomic<bool>>(false);
    app->jobs.live_stop = running;
    c.set(*app);
    auto status = app->channels.live_status;
    start_live_monitoring(*app, host);
    EXPECT_EQ(app->channels.live_status, status) << c.what;
    EXPECT_FALSE(running->load()) << c.what << ": the running watch stays";
    EXPECT_EQ(app->jobs.live_stop, running) << c.what;
    app->settings.indexing_paused = false;
    app->demo_mode = false;
    app->window.exclusion_update_running = false;
    app->window.pending_exclusion_update.reset();
    app->window.setup_dialog.reset();
    app->channels.live_status.reset();
  }
  EXPECT_TRUE(watcher->runs().empty());
}

TEST_F(LiveStart, AStartInstallsTheInputsAndReportsItsWatch) {
  auto old_watch = std::make_shared<std::atomic<bool>>(false);
  app->jobs.live_stop = old_watch;
  IndexWorkerShared& worker = *app->jobs.live_worker;
  worker.index.set(make_shared_index());
  worker.own_data_folders.set({});
  start_live_monitoring(*app, host);
  EXPECT_TRUE(old_watch->load()) << "the running watch stops first";
  EXPECT_FALSE(app->jobs.live_stop);
  ASSERT_TRUE(app->channels.live_status);

  // A second start before the report arrives is refused.
  start_live_monitoring(*app, host);
  ASSERT_TRUE(frames_until([&] { return !app->channels.live_status; }));
  ASSERT_TRUE(app->jobs.live_stop);
  EXPECT_FALSE(app->jobs.live_stop->load());
  ASSERT_TRUE(watcher->wait_for_runs(1));
  ASSERT_EQ(watcher->runs().size(), 1u);

  const LiveWatchInputs in = watcher->runs()[0];
  EXPECT_EQ(in.roots, index_roots(app->settings, app->window.mount_list));
  EXPECT_EQ(in.roots, std::vector<std::string>{tree()});
  EXPECT_EQ(in.index_path, index_file_path(app->settings));
  EXPECT_EQ(in.key_text, index_key_text(app->settings));
  EXPECT_EQ(in.stop, app->jobs.live_stop);
  EXPECT_EQ(in.save_lock, app->jobs.save_lock);
  EXPECT_EQ(in.worker, app->jobs.live_worker);
  EXPECT_EQ(worker.index.get(), app->jobs.shared_index) << "installed before the watch starts";
  EXPECT_EQ(worker.own_data_folders.get(), own_data_folders(app->settings));
  ASSERT_TRUE(worker.matcher.get());

  app->jobs.live_stop->store(true);
  EXPECT_TRUE(watcher->wait_for_ends(1));
}

TEST_F(LiveStart, AReportNobodyWaitsForStopsItsWatch) {
  // Indexing starts before the report is taken: the window drops its end.
  start_live_monitoring(*app, host);
  ASSERT_TRUE(app->channels.live_status);
  app->channels.live_status.reset();
  EXPECT_TRUE(watcher->wait_for_ends(1)) << "the watch of a dropped report ends";
  ASSERT_EQ(watcher->runs().size(), 1u);
  EXPECT_TRUE(watcher->runs()[0].stop->load());
  EXPECT_FALSE(app->jobs.live_stop);
}

TEST_F(LiveStart, PausedWhileStartingStopsTheNewWatch) {
  auto old_watch = std::make_shared<std::atomic<bool>>(false);
  start_live_monitoring(*app, host);
  app->jobs.live_stop = old_watch;
  app->settings.indexing_paused = true;
  ASSERT_TRUE(frames_until([&] { return !app->channels.live_status; }));
  EXPECT_TRUE(watcher->wait_for_ends(1));
  EXPECT_EQ(app->jobs.live_stop, old_watch) << "live_stop keeps its value";
}

TEST_F(LiveStart, ClosingTheWindowEndsEveryWatch) {
  start_live_monitoring(*app, host);
  ASSERT_TRUE(frames_until([&] { return !app->channels.live_status; }));
  start_live_monitoring(*app, host);  // one more, its report not taken
  app.reset();                        // joins the start threads: their watches ended
  EXPECT_TRUE(watcher->wait_for_ends(2));
  for (const LiveWatchInputs& in : watcher->runs()) EXPECT_TRUE(in.stop->load());
}

TEST_F(LiveStart, AStartThreadThatCannotStartShowsANotice) {
  app->threads.refuse_new_threads_for_tests(true);
  start_live_monitoring(*app, host);
  app->threads.refuse_new_threads_for_tests(false);
  EXPECT_FALSE(app->channels.live_status) << "no start is left under way";
  EXPECT_EQ(app->window.notice, "Could not start a background task; try again in a moment");
}

// The watcher every window starts with, on a real tree: what is made on disk
// reaches the index, and a source that cannot be watched is named.
class StandardWatch : public test::AppFixture {
 protected:
  bool indexed_folder(const std::string& path) {
    auto r = app->jobs.shared_index->read();
    return find_folder_by_path(*r, path).kind == FolderLookupKind::found;
  }
  // Built on the tree, indexed, with live monitoring on.
  void start(Settings s) {
    add_file("a/b/old.txt");
    write_settings_file(s);
    build();
    ASSERT_TRUE(frames_until([&] {
      return loader_answered(app->channels) && !app->jobs.index_job && !app->jobs.check_job &&
             !app->channels.live_status && app->jobs.live_stop;
    }));
    // Only the watch adds to the index from here: the check after the build
    // has run, and the next is minutes away.
    ASSERT_FALSE(app->jobs.check_job);
  }
};

TEST_F(StandardWatch, AFolderMadeWhileTheWindowRunsIsIndexed) {
  start(tree_settings());
  ASSERT_TRUE(indexed_folder(tree() + "/a/b"));
  const std::uint64_t changes = app->jobs.live_worker->change_generation.load();
  // The watch may still be setting itself up: a folder made again and again
  // until it is seen shows that it runs.
  bool seen = false;
  for (int i = 0; i < 10 && !seen; ++i) {
    std::filesystem::create_directories(tree() + "/a/b/new" + std::to_string(i));
    seen = frames_until([&] { return indexed_folder(tree() + "/a/b/new" + std::to_string(i)); });
  }
  EXPECT_TRUE(seen);
  EXPECT_FALSE(app->jobs.check_job);
  EXPECT_GT(app->jobs.live_worker->change_generation.load(), changes);
  EXPECT_TRUE(app->channels.live_status == nullptr);
}

TEST_F(StandardWatch, ASourceThatCannotBeWatchedIsNamedInTheStatusLine) {
  Settings s = tree_settings();
  s.folders.push_back(tree() + "-missing");
  start(s);
  EXPECT_TRUE(frames_until([&] { return app->window.notice == "Live monitoring unavailable for 1 sources | F5 or daily check"; }))
      << app->window.notice;
  EXPECT_EQ(app->jobs.live_worker->watch_failed_count.load(), 1u);
}

}  // namespace
}  // namespace nv
