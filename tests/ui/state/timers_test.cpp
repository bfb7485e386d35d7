// The window's timers under a made-up clock.
#include "ui/state/timers.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

using namespace std::chrono_literals;

// Ten hours past the clock's zero leaves room for times before t0, such as the t0 - 3s used below.
const Instant t0 = Instant{} + std::chrono::hours(10);

TEST(Timers, HistoryPauseRemembersAfterOneSecondWhileTheListIsClosed) {
  // A step says whether to act now and after what wait to look again. The default one does
  // neither, so no timer keeps running when there is nothing to remember.
  EXPECT_EQ(history_pause_step(false, false, t0, t0 + 5s), TimerStep{});
  EXPECT_EQ(history_pause_step(true, true, t0, t0 + 5s), TimerStep{}) << "the recent list is open";
  EXPECT_EQ(history_pause_step(true, false, std::nullopt, t0 + 5s), TimerStep{});
  // The wait is what is left of the second: 1000 less 300 is 700 ms. At exactly one second the
  // step is due.
  EXPECT_EQ(history_pause_step(true, false, t0, t0 + 300ms), (TimerStep{false, 700ms}));
  EXPECT_EQ(history_pause_step(true, false, t0, t0 + 1s), (TimerStep{true, std::nullopt}));
  // A clock that went back counts as no time at all.
  EXPECT_EQ(history_pause_step(true, false, t0, t0 - 3s), (TimerStep{false, 1s}));
}

TEST(Timers, RefreshAfterChangesWaitsMoreThanFiveSeconds) {
  struct Case {
    bool pending;
    // The two counters are compared with each other: when they are equal, nothing changed since
    // the last refresh and no further look is asked for, however long ago it was.
    std::uint64_t changes, seen;
    std::chrono::milliseconds since;
    TimerStep want;
  };
  const Case cases[] = {
      {false, 3, 3, 60s, {}},                            // nothing changed
      {false, 4, 3, 5s, {false, 500ms}},                 // exactly 5 s: not yet
      {false, 4, 3, 5001ms, {true, std::nullopt}},       // more than 5 s
      {true, 4, 3, 60s, {false, 500ms}},                 // an answer is pending
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refresh_after_changes_step(c.pending, c.changes, c.seen, t0, t0 + c.since), c.want)
        << c.pending << " " << c.changes << " " << c.since.count();
  }
}

TEST(Timers, ProgressSearchAtMostOnceASecondAndOnlyForARealJob) {
  // The 200 ms wait is returned even when a search is due, so the look at the job's count goes on.
  // Exactly one second is enough, but the count must also differ from the one last searched, and
  // no answer may be pending.
  EXPECT_EQ(progress_search_step(true, false, 10, 5, t0, t0 + 1s), (TimerStep{true, 200ms}));
  EXPECT_EQ(progress_search_step(true, false, 10, 5, t0, t0 + 999ms), (TimerStep{false, 200ms}));
  EXPECT_EQ(progress_search_step(true, false, 5, 5, t0, t0 + 9s), (TimerStep{false, 200ms}));
  EXPECT_EQ(progress_search_step(true, true, 10, 5, t0, t0 + 9s), (TimerStep{false, 200ms}));
  EXPECT_EQ(progress_search_step(false, false, 10, 5, t0, t0 + 9s), (TimerStep{false, 200ms}))
      << "the sample job of --show progress never re-runs the search";
}

TEST(Timers, IdleWorkIntervals) {
  EXPECT_FALSE(mount_read_due(t0, t0 + 29999ms));
  EXPECT_TRUE(mount_read_due(t0, t0 + 30s));

  EXPECT_FALSE(background_save_due(true, false, t0, t0 + 600s));
  // One nanosecond past 600 seconds is needed, as the limit itself is not yet due; the mount read
  // above is due at its limit of 30 seconds.
  EXPECT_TRUE(background_save_due(true, false, t0, t0 + 600s + 1ns));
  EXPECT_FALSE(background_save_due(false, false, t0, t0 + 900s));
  EXPECT_FALSE(background_save_due(true, true, t0, t0 + 900s)) << "never in screenshot mode";

  // Without an earlier tick the scheduler is due at once.
  EXPECT_TRUE(check_scheduler_tick(std::nullopt, t0));
  EXPECT_FALSE(check_scheduler_tick(t0, t0 + 300s));
  EXPECT_TRUE(check_scheduler_tick(t0, t0 + 301s));
}

TEST(Timers, SplashDropRule) {
  // Ready: the loader answered and no job runs, or the index has entries.
  EXPECT_TRUE(splash_index_ready(true, false, std::nullopt));
  // While a job runs, a single entry in the index is enough to be ready; with none, the splash
  // waits on.
  EXPECT_TRUE(splash_index_ready(true, true, 1));
  EXPECT_FALSE(splash_index_ready(true, true, 0));
  EXPECT_FALSE(splash_index_ready(true, true, std::nullopt)) << "a busy index counts as empty";
  EXPECT_FALSE(splash_index_ready(false, false, 100)) << "the loader has not answered";

  // A ready index drops the splash with no minimum time. Otherwise the step looks again every 16
  // ms until 1.5 seconds have passed.
  EXPECT_EQ(splash_drop_step(true, t0, t0), (TimerStep{true, std::nullopt}));
  EXPECT_EQ(splash_drop_step(false, t0, t0 + 1499ms), (TimerStep{false, 16ms}));
  EXPECT_EQ(splash_drop_step(false, t0, t0 + 1500ms), (TimerStep{true, std::nullopt}))
      << "the splash goes at 1.5 s even while the index still loads";
}

}  // namespace
}  // namespace nv
