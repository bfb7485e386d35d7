// The frame's own rules: the window title, the splash drop, the repaint while
// something is pending, the idle wake-up, and whole frames of the window drawn
// in a toolkit context without a display.
#include "ui/app/frame_update.h"

#include <gtest/gtest.h>

#include "kit/headless_context.h"
#include "ui/app/app_fixture.h"
#include "ui/state/request_search.h"
#include "ui/state/timers.h"

namespace nv {
namespace {

using namespace std::chrono_literals;

TEST(WindowTitle, SearchTextThenTheName) {
  EXPECT_EQ(window_title(""), "Nelvo Find");
  EXPECT_EQ(window_title("report"), "report - Nelvo Find");
  EXPECT_EQ(window_title("  "), "   - Nelvo Find") << "the text exactly as typed";
}

// Five steps give three titles: the second and fifth calls find the title they would send already
// sent, so they add nothing to the host's list.
TEST(WindowTitle, SentOnlyWhenItChanges) {
  MainApp app;
  test::FakeHost host;
  window_title_step(app, host);
  window_title_step(app, host);
  app.search.search_text = "  ";
  window_title_step(app, host);
  app.search.search_text.clear();
  window_title_step(app, host);
  window_title_step(app, host);
  EXPECT_EQ(host.titles, (std::vector<std::string>{"Nelvo Find", "   - Nelvo Find", "Nelvo Find"}));
}

class SplashDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    app.jobs.shared_index = make_shared_index();
    // The splash object reads the real clock, but the drop is timed from splash_started on the
    // host's made-up clock, so a test can pass the time with host.advance instead of sleeping.
    app.window.splash.emplace(kit::SplashConfig{"Nelvo Find", "1.0.0 r5", "Beta", "", ""}, nullptr,
                              [] { return kit::SplashClock::now(); });
    app.window.splash_started = host.clock;
    // An open channel without an answer stands for a loader still at work; tests reset the pointer
    // to say that it has answered.
    app.channels.loader_result = std::make_shared<Channel<LoaderResult>>();
  }
  MainApp app;
  test::FakeHost host;
};

TEST_F(SplashDrop, StaysWhileTheLoaderRunsThenGoesAtOneAndAHalfSeconds) {
  splash_drop_step(app, host);
  EXPECT_TRUE(app.window.splash);
  EXPECT_EQ(host.soonest(), 16ms);
  // The loader channel is still open here, so the elapsed time alone must end the splash, at
  // exactly 1500 ms.
  host.advance(1500ms);
  splash_drop_step(app, host);
  EXPECT_FALSE(app.window.splash);
}

TEST_F(SplashDrop, GoesAtOnceWhenTheLoadedIndexIsReady) {
  app.channels.loader_result.reset();  // the loader answered
  splash_drop_step(app, host);
  EXPECT_FALSE(app.window.splash);
}

TEST_F(SplashDrop, WaitsForTheFirstEntriesOfAnIndexJob) {
  app.channels.loader_result.reset();
  // The loader has answered, but the index is still empty while the job runs, so the splash has to
  // stay.
  app.jobs.index_job = IndexJob{new_index_progress(), app.jobs.shared_index, 0};
  splash_drop_step(app, host);
  EXPECT_TRUE(app.window.splash);
  // The write guard is a temporary that ends with this statement; kept longer, it would still hold
  // the lock when the block below asks for it.
  app.jobs.shared_index->write()->insert_entry_next("/", kNoEntry, true, 0, 0);
  {
    // A writer holds the lock: the index counts as empty.
    auto w = app.jobs.shared_index->write();
    // The step runs on the thread that holds the writer, so it must not wait for the lock: waiting
    // would never end.
    splash_drop_step(app, host);
    EXPECT_TRUE(app.window.splash);
  }
  splash_drop_step(app, host);
  EXPECT_FALSE(app.window.splash);
}

TEST(PendingRepaint, EveryHundredMillisecondsWhileSomethingIsPending) {
  MainApp app;
  test::FakeHost host;
  pending_repaint_step(app, host);
  EXPECT_FALSE(host.soonest());
  app.search.generation_sent = 3;
  pending_repaint_step(app, host);
  EXPECT_EQ(host.soonest(), 100ms);
  host.forget();
  // Sent and shown are now both 3, so no search is pending and the running save alone must cause
  // the next request.
  app.search.generation_shown = 3;
  app.jobs.save_running->store(true);
  pending_repaint_step(app, host);
  EXPECT_EQ(host.soonest(), 100ms);
}

using Frames = test::AppFixture;

TEST_F(Frames, AnIdleWindowAsksForAFrameEveryThirtySeconds) {
  add_file("a.txt");
  write_settings_file(tree_settings());
  build();
  // After indexing, the window checks every source once; then it is idle.
  ASSERT_TRUE(frames_until([&] {
    return loader_answered(app->channels) && !app->jobs.index_job && !app->jobs.check_job &&
           !search_pending(app->search);
  }));
  // Drops the wake-ups asked for while the workers were busy, since a shorter one would hide the
  // idle interval in soonest().
  host.forget();
  handle_worker_events(*app, host);
  EXPECT_EQ(host.soonest(), kIdleWake);
  EXPECT_EQ(host.repaints, 0);
}

TEST_F(Frames, TheWindowDrawsWithoutADisplay) {
  add_file("report.txt");
  write_settings_file(tree_settings());
  app = build_app(AppStart{std::nullopt, "report", false, std::nullopt}, AppToolkit{nullptr, {}, host.clock});
  kit::testing::HeadlessContext toolkit;
  bool shown = false;
  // The loop ends at the first frame that shows the single match, or after 400 frames of at least
  // 5 ms each, about two seconds at the least.
  for (int frame = 0; frame < 400 && !shown; ++frame) {
    toolkit.begin();
    update(*app, host);
    toolkit.end();
    shown = loader_answered(app->channels) && !app->jobs.index_job && !search_pending(app->search) &&
            app->results.result_rows->size() == 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    host.advance(5ms);
  }
  EXPECT_TRUE(shown);
  // The start query is in the title from the first frame, before any result arrives.
  EXPECT_EQ(host.titles.front(), "report - Nelvo Find");
}

}  // namespace
}  // namespace nv
