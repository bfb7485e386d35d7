// Live monitoring over a fake watcher and a recording applier: the pending
// set and its hand-over rule, the program's own folders kept out byte for
// byte, held changes, full-check requests, the failed-watch count and the
// thread "live-updates", and the supervisor's stop.
#include "core/live/live_monitor.h"

#include <dirent.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/live/fake_watcher.h"
#include "core/rules/exclusion_matcher.h"

namespace nv {
namespace {

using namespace std::chrono_literals;

// Names of this process's threads.
std::vector<std::string> thread_names() {
  std::vector<std::string> out;
  DIR* d = ::opendir("/proc/self/task");
  if (!d) return out;
  while (const struct dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    out.push_back(name);
  }
  ::closedir(d);
  return out;
}

int threads_named(const std::string& name) {
  int n = 0;
  for (const std::string& t : thread_names()) n += t == name ? 1 : 0;
  return n;
}

// A thread names itself once it runs: waits up to 2 s for `n` of them.
int threads_named_soon(const std::string& name, int n) {
  for (int i = 0; i < 200 && threads_named(name) != n; ++i) std::this_thread::sleep_for(10ms);
  return threads_named(name);
}

TEST(LiveFolderSet, ParentsAndTheOwnFoldersByteForByte) {
  const auto t0 = LiveClock::now();
  LiveFolderSet set(t0);
  set.add(WatchEvent{{"/data/idx/index.bin", "/data/idx2/a", "/data/IDX/b", "/data/idx/sub/c", "/top", "/",
                      "/data/x/", "relative"},
                     false});
  const std::vector<std::string> own{"/data/idx/", "", "/", "/cfg/NelvoFind"};
  set.add(WatchEvent{{"/cfg/NelvoFind/NelvoFind.ini", "/cfg/nelvofind/x"}, false});
  std::vector<std::string> got = set.take(t0 + 3s, own);
  // "/" and "" as own folders keep nothing out; "/data/idx" keeps out itself
  // and what lies below, never a longer name or another letter case.
  EXPECT_EQ(got, (std::vector<std::string>{"/", "/cfg/nelvofind", "/data", "/data/IDX", "/data/idx2"}));
  EXPECT_TRUE(set.empty());
}

// A folder renamed after something changed inside it (and perhaps renamed
// back) was handed over by its old path, which finds nothing in the index:
// the change was lost. Pending folders follow the moves, in event order.
// A folder that took the place of another of its name kept the other's
// contents in the index: folders that appear are listed themselves.
TEST(LiveFolderSet, PendingFoldersFollowTheFoldersThatMoved) {
  struct Case {
    const char* what;
    std::vector<WatchEvent> events;
    std::vector<std::string> pending;
  } cases[] = {
      {"renamed and renamed back",
       {WatchEvent{{"/r/x/Z3/data"}, false, {}},
        WatchEvent{{"/r/x", "/r/X"}, false, {WatchMove{"/r/x", "/r/X", 1}}},
        WatchEvent{{"/r/X/Z3/data", "/r/X", "/r/x"}, false, {WatchMove{"/r/X", "/r/x", 2}}}},
       {"/r", "/r/x/Z3"}},
      {"the moved folder itself, and a path after the move stays",
       {WatchEvent{{"/r/a/f", "/r/b/g", "/r/a/h"}, false, {WatchMove{"/r/a", "/r/b", 1}}}},
       {"/r/a", "/r/b"}},
      {"a longer name beside it does not move",
       {WatchEvent{{"/r/a2/f", "/r/a/f", "/r/a\xFF/f"}, false, {WatchMove{"/r/a", "/q/moved", 3}}}},
       {"/q/moved", "/r/a2", "/r/a\xFF"}},
      {"moved twice in one event",
       {WatchEvent{{"/r/a/b/c/f"}, false, {WatchMove{"/r/a", "/r/z", 1}, WatchMove{"/r/z/b", "/s/b", 1}}}},
       {"/s/b/c"}},
      // A folder that appears is listed itself too (it may replace an
      // indexed folder of its name), and follows a move after it.
      {"folders that appeared",
       {WatchEvent{{"/r/new", "/r/made", "/r/new", "/r/moved"},
                   false,
                   {WatchMove{"/r/new", "/r/moved", 2}},
                   {WatchAppeared{"/r/new", 0}, WatchAppeared{"/r/made/", 1}}}},
       {"/r", "/r/made", "/r/moved"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t0 = LiveClock::now();
    LiveFolderSet set(t0);
    for (const WatchEvent& e : c.events) set.add(e);
    EXPECT_EQ(set.take(t0 + 3s, {}), c.pending);
  }
}

TEST(LiveFolderSet, DueEveryTwoSecondsAndNeverWhileHeld) {
  const auto t0 = LiveClock::now();
  LiveFolderSet set(t0);
  EXPECT_FALSE(set.due(t0 + 5s, false));  // nothing pending
  EXPECT_EQ(set.wait(t0, false), kLiveReceiveLimit);
  set.add(WatchEvent{{"/a/f", "/a/g", "/b/h"}, false});
  EXPECT_EQ(set.size(), 2u);
  EXPECT_FALSE(set.due(t0 + 1999ms, false));
  EXPECT_EQ(set.wait(t0 + 1800ms, false), 200ms);
  EXPECT_EQ(set.wait(t0 + 1s, false), kLiveReceiveLimit);
  EXPECT_TRUE(set.due(t0 + 2s, false));
  EXPECT_EQ(set.wait(t0 + 3s, false), LiveClock::duration::zero());
  EXPECT_FALSE(set.due(t0 + 10s, true));
  EXPECT_EQ(set.wait(t0 + 10s, true), kLiveReceiveLimit);
  set.take(t0 + 10s, {});
  set.add(WatchEvent{{"/a/f"}, false});
  EXPECT_FALSE(set.due(t0 + 11s, false));  // counted from the last hand-over
  EXPECT_TRUE(set.due(t0 + 12s, false));
}

TEST(LiveWatchFilter, HiddenExcludedAndOwnFolders) {
  auto matcher = std::make_shared<ExclusionMatcher>();
  matcher->skip_hidden = true;
  WatchFolderFilter filter = live_watch_filter(matcher, {"/data/idx"});
  struct Case {
    const char* name;
    const char* path;
    bool watched;
  } cases[] = {
      {"docs", "/home/u/docs", true},   {".cache", "/home/u/.cache", false}, {"idx", "/data/idx", false},
      {"x", "/data/idx/x", false},      {"idx2", "/data/idx2", true},         {"IDX", "/data/IDX", true},
      {"bad\xff", "/home/bad\xff", true},
  };
  for (const auto& c : cases) EXPECT_EQ(filter(c.name, c.path), c.watched) << c.path;
  // Without a matcher only the own folders are kept out.
  WatchFolderFilter plain = live_watch_filter(nullptr, {"/data/idx"});
  EXPECT_TRUE(plain(".cache", "/home/u/.cache"));
  EXPECT_FALSE(plain("idx", "/data/idx"));
}

// What the applier was handed, and when.
struct Handed {
  std::vector<std::string> folders;
  LiveClock::time_point at;
};

class LiveMonitor : public ::testing::Test {
 protected:
  LiveMonitor() {
    worker = new_index_worker_shared(make_shared_index(), std::make_shared<ExclusionMatcher>(), {});
    ctx.worker = worker;
    ctx.repaint = [this] { repaints.fetch_add(1); };
    ctx.own_data_paths = {"/data/idx"};
    ctx.apply = [this](const SharedIndex&, std::span<const std::string> folders, const ExclusionMatcher&,
                       IndexProgress&) -> Result<ChangesApplied> {
      std::lock_guard lk(mu);
      handed.push_back(Handed{{folders.begin(), folders.end()}, LiveClock::now()});
      cv.notify_all();
      return ChangesApplied{changes, unavailable};
    };
  }

  bool wait_for_hand_overs(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lk(mu);
    return cv.wait_for(lk, limit, [&] { return handed.size() >= n; });
  }
  std::vector<Handed> hand_overs() {
    std::lock_guard lk(mu);
    return handed;
  }

  std::unique_ptr<LiveWatch> start(std::vector<std::string> roots = {"/r"}) {
    return start_live_watcher(ctx, roots, world->factory(), {});
  }

  std::shared_ptr<IndexWorkerShared> worker;
  std::shared_ptr<FakeWatchWorld> world = std::make_shared<FakeWatchWorld>();
  LiveEventContext ctx;
  std::atomic<int> repaints{0};
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Handed> handed;
  std::uint64_t changes = 0;
  std::uint64_t unavailable = 0;
};

TEST_F(LiveMonitor, AFolderIsHandedOverOnceWithinTheGap) {
  auto watch = start();
  ASSERT_TRUE(watch);
  const auto sent = LiveClock::now();
  // A burst in one folder, and a change in the own data folder.
  world->send(WatchEvent{{"/r/a/b/new.txt", "/r/a/b/new.txt~", "/r/a/b/other"}, false});
  world->send(WatchEvent{{"/data/idx/index.bin"}, false});
  ASSERT_TRUE(wait_for_hand_overs(1, 3s));
  std::vector<Handed> h = hand_overs();
  EXPECT_EQ(h[0].folders, std::vector<std::string>{"/r/a/b"});
  EXPECT_LT(h[0].at - sent, 2500ms);
  EXPECT_FALSE(wait_for_hand_overs(2, 2500ms));
  // Nothing changed in the index: no change counted, no repaint.
  EXPECT_EQ(worker->change_generation.load(), 0u);
  EXPECT_EQ(repaints.load(), 0);
}

TEST_F(LiveMonitor, OnlyOwnFolderChangesHandNothingOver) {
  auto watch = start();
  world->send(WatchEvent{{"/data/idx/index.bin", "/data/idx/index.tmp42", "/data/idx/sub/x"}, false});
  EXPECT_FALSE(wait_for_hand_overs(1, 2500ms));
}

TEST_F(LiveMonitor, HeldChangesGoSoonAfterTheHoldClears) {
  auto watch = start();
  worker->hold_live_changes = true;
  world->send(WatchEvent{{"/r/a/f"}, false});
  EXPECT_FALSE(wait_for_hand_overs(1, 3s));
  world->send(WatchEvent{{"/r/b/g"}, false});
  const auto cleared = LiveClock::now();
  worker->hold_live_changes = false;
  ASSERT_TRUE(wait_for_hand_overs(1, 2s));
  std::vector<Handed> h = hand_overs();
  EXPECT_EQ(h[0].folders, (std::vector<std::string>{"/r/a", "/r/b"}));
  EXPECT_LT(h[0].at - cleared, 700ms);  // one receive limit, and some slack
}

TEST_F(LiveMonitor, AChangeRaisesTheCounterTheDirtyFlagAndAsksForAFrame) {
  changes = 3;
  auto watch = start();
  world->send(WatchEvent{{"/r/f"}, false});
  ASSERT_TRUE(wait_for_hand_overs(1, 3s));
  for (int i = 0; i < 100 && worker->change_generation.load() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(worker->change_generation.load(), 1u);
  EXPECT_TRUE(worker->dirty.load());
  EXPECT_GE(repaints.load(), 1);
}

TEST_F(LiveMonitor, LostEventsAndErrorsAskForAFullCheck) {
  auto watch = start();
  world->send(WatchEvent{{}, true});
  for (int i = 0; i < 200 && !worker->full_check_requested.load(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(worker->full_check_requested.exchange(false));
  EXPECT_GE(repaints.load(), 1);
  world->send(WatchError{"reading notifications failed"});
  for (int i = 0; i < 200 && !worker->full_check_requested.load(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(worker->full_check_requested.load());
}

// The window restarts the watch after every check: folders that reached the
// watch just before or during the check were dropped with it, and a file that
// only grew kept its old size in the index for good.
TEST_F(LiveMonitor, FoldersPendingWhenAWatchEndsAreHandedOverByTheNextWatch) {
  worker->hold_live_changes = true;  // a check runs
  {
    auto watch = start();
    ASSERT_TRUE(watch);
    world->send(WatchEvent{{"/r/a/grown.txt"}, false});
    world->send(WatchEvent{{"/r/b/c/new"}, false});
  }  // the check ended: the watch is dropped
  EXPECT_EQ(worker->live_pending.get(), (std::vector<std::string>{"/r/a", "/r/b/c"}));
  EXPECT_TRUE(hand_overs().empty());
  worker->hold_live_changes = false;
  auto next = start();
  ASSERT_TRUE(wait_for_hand_overs(1, 3s));
  EXPECT_EQ(hand_overs()[0].folders, (std::vector<std::string>{"/r/a", "/r/b/c"}));
  EXPECT_TRUE(worker->live_pending.get().empty());
}

// A hand-over in which a folder could not be listed asks for a check of
// every source, which lists it again.
TEST_F(LiveMonitor, AHandOverWithAFolderThatCouldNotBeListedAsksForAFullCheck) {
  changes = 2;
  unavailable = 1;
  auto watch = start();
  world->send(WatchEvent{{"/r/a/f", "/r/b/g"}, false});
  ASSERT_TRUE(wait_for_hand_overs(1, 3s));
  for (int i = 0; i < 200 && !worker->full_check_requested.load(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(worker->full_check_requested.load());
  EXPECT_TRUE(worker->dirty.load());  // what could be applied was
}

TEST_F(LiveMonitor, FailedRootsAreCountedAndNoThreadRunsWithoutAWatch) {
  worker->watch_failed_count = 7;  // from an earlier watch
  world->fail_root("/gone");
  world->fail_root("/also-gone");
  {
    auto watch = start({"/gone", "/r", "/also-gone"});
    ASSERT_TRUE(watch);
    EXPECT_EQ(worker->watch_failed_count.load(), 2u);
    EXPECT_EQ(world->watched_roots(), std::vector<std::string>{"/r"});
    EXPECT_EQ(threads_named_soon("live-updates", 1), 1);
  }
  EXPECT_EQ(threads_named("live-updates"), 0);
  EXPECT_EQ(world->watchers_alive(), 0);

  auto none = start({"/gone", "/also-gone"});
  EXPECT_FALSE(none);
  EXPECT_EQ(worker->watch_failed_count.load(), 2u);
  EXPECT_EQ(threads_named("live-updates"), 0);
  EXPECT_EQ(world->watchers_alive(), 0);

  // A watcher that cannot be made leaves every root unwatched, and says so.
  world->refuse_watchers();
  EXPECT_FALSE(start({"/r", "/s", "/t"}));
  EXPECT_EQ(worker->watch_failed_count.load(), 3u);
}

TEST_F(LiveMonitor, TheSupervisorRunsUntilAStopFlag) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "live-monitor stop flag" : "index job stop flag");
    worker->progress->stop = false;
    LiveMonitorInputs in;
    in.roots = {"/r"};
    in.worker = worker;
    in.stop = std::make_shared<std::atomic<bool>>(false);
    in.make_watcher = world->factory();
    in.apply = ctx.apply;
    std::thread supervisor([in] { watch_supervisor_thread(in); });
    for (int i = 0; i < 200 && world->watchers_alive() == 0; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(world->watchers_alive(), 1);
    EXPECT_EQ(threads_named_soon("live-updates", 1), 1);
    if (which == 0) {
      in.stop->store(true);
    } else {
      worker->progress->stop = true;
    }
    supervisor.join();  // within a poll period
    EXPECT_EQ(world->watchers_alive(), 0);
    EXPECT_EQ(threads_named("live-updates"), 0);
  }
  // Stopped before it began: nothing is watched at all.
  worker->progress->stop = false;
  LiveMonitorInputs in;
  in.roots = {"/r"};
  in.worker = worker;
  in.stop = std::make_shared<std::atomic<bool>>(true);
  in.make_watcher = world->factory();
  const int made = world->watchers_made();
  watch_supervisor_thread(in);
  EXPECT_EQ(world->watchers_made(), made + 1);  // made, then no root taken
  EXPECT_EQ(world->watched_roots().size(), 2u);
}

}  // namespace
}  // namespace nv
