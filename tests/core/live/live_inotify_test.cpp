// Live monitoring end to end on real temporary trees: a tree scanned into an
// index by the real scan, watched through inotify, its changed folders handed
// to the real change applier, and the index read back. The hand-overs are
// recorded on their way to the applier, so the tests see how often a folder
// was listed again and what that found.
#include <sys/inotify.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/job_state.h"
#include "core/jobs/relist_fixture.h"
#include "core/live/change_applier.h"
#include "core/live/check_history.h"
#include "core/live/inotify_watcher.h"
#include "core/live/live_monitor.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::live_paths;

// One call of the applier: the folders and the change count it gave.
struct Relisting {
  std::vector<std::string> folders;
  std::uint64_t changes = 0;
};

class LiveInotify : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tree / "a/b/c");
    fs::create_directories(tree / "idx");
    fs::create_directories(tree / "idx2");
    { std::ofstream(tree / "a/b/c/old.txt") << "x"; }
    index = testing::scan_tree(root, ExclusionMatcher{});
    worker = new_index_worker_shared(index, std::make_shared<ExclusionMatcher>(), {});
    ctx.worker = worker;
    ctx.repaint = [] {};
    ctx.own_data_paths = {tree / "idx"};
    ctx.apply = [this](const SharedIndex& ix, std::span<const std::string> folders, const ExclusionMatcher& m,
                       IndexProgress& p) {
      Result<ChangesApplied> r = apply_changed_folders(ix, folders, m, p);
      std::lock_guard lk(mu);
      relistings.push_back(Relisting{{folders.begin(), folders.end()}, r ? r->changes : 0});
      cv.notify_all();
      return r;
    };
  }

  // Watches the tree through inotify; `watcher` is the one made.
  void start(InotifyOptions options = {}, std::vector<std::string> roots = {}) {
    if (roots.empty()) roots = {root};
    WatcherFactory inner = inotify_watcher_factory(std::move(options));
    WatcherFactory keep = [this, inner](std::shared_ptr<WatchChannel> out, WatchFolderFilter filter)
        -> Result<std::unique_ptr<FolderWatcher>> {
      Result<std::unique_ptr<FolderWatcher>> w = inner(std::move(out), std::move(filter));
      if (w) watcher = dynamic_cast<InotifyWatcher*>(w->get());
      return w;
    };
    watch = start_live_watcher(ctx, roots, keep, {});
  }

  bool wait_for_relistings(std::size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lk(mu);
    return cv.wait_for(lk, limit, [&] { return relistings.size() >= n; });
  }
  std::vector<Relisting> taken() {
    std::lock_guard lk(mu);
    return relistings;
  }
  bool indexed(const std::string& path) { return live_paths(index).contains(path); }
  // The size the index holds for the live entry at `path` (bytes on disk,
  // compared as the index spells them); none when there is no such entry.
  std::optional<std::uint64_t> indexed_size(const std::string& path) {
    const std::string text = lossy_utf8(path);
    auto r = index->read();
    for (std::uint64_t i = 0; i < r->entry_total(); ++i) {
      const auto id = static_cast<EntryId>(i);
      const EntryRecord& rec = r->record(id);  // packed: its size is copied out
      if (rec.live() && entry_path(*r, id) == text) return std::uint64_t{rec.size};
    }
    return std::nullopt;
  }

  testing::TempDir tree{"nvfind-live"};
  std::string root = tree.path();
  SharedIndex index;
  std::shared_ptr<IndexWorkerShared> worker;
  LiveEventContext ctx;
  InotifyWatcher* watcher = nullptr;
  std::unique_ptr<LiveWatch> watch;
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Relisting> relistings;
};

TEST_F(LiveInotify, ANewFileInANestedFolderIsFoundAfterOneRelisting) {
  start();
  ASSERT_TRUE(watch);
  const auto made = std::chrono::steady_clock::now();
  { std::ofstream(tree / "a/b/c/new.txt") << "hello"; }
  ASSERT_TRUE(wait_for_relistings(1, 6s));
  const auto took = std::chrono::steady_clock::now() - made;
  EXPECT_TRUE(indexed(tree / "a/b/c/new.txt"));
  // Create, write and close all land in one folder: one listing of it.
  EXPECT_FALSE(wait_for_relistings(2, 3s));
  const std::vector<Relisting> r = taken();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].folders, std::vector<std::string>{tree / "a/b/c"});
  EXPECT_EQ(r[0].changes, 1u);
  EXPECT_GT(worker->change_generation.load(), 0u);
  // Generous: a loaded test machine may be slow; bench/ measures the delay.
  EXPECT_LT(took, 5s);
}

TEST_F(LiveInotify, ACreateAndDeleteWithinTheGapGiveOneRelistingThatFindsNothing) {
  start();
  const std::set<std::string> before = live_paths(index);
  { std::ofstream(tree / "a/b/brief.txt") << "x"; }
  fs::remove(tree / "a/b/brief.txt");
  ASSERT_TRUE(wait_for_relistings(1, 6s));
  EXPECT_FALSE(wait_for_relistings(2, 3s));
  const std::vector<Relisting> r = taken();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].folders, std::vector<std::string>{tree / "a/b"});
  EXPECT_EQ(r[0].changes, 0u);
  EXPECT_EQ(live_paths(index), before);
  EXPECT_EQ(worker->change_generation.load(), 0u);
}

TEST_F(LiveInotify, WritesIntoTheIndexFolderListNothingAgainButItsNeighboursDo) {
  start();
  { std::ofstream(tree / "idx/index.bin") << "saved"; }
  { std::ofstream(tree / "idx/index.tmp42") << "saving"; }
  fs::rename(tree / "idx/index.tmp42", tree / "idx/index.key");
  EXPECT_FALSE(wait_for_relistings(1, 3s)) << "the program's own writes are no change";
  // A folder whose name only begins like the index folder's is no part of it.
  { std::ofstream(tree / "idx2/user.txt") << "x"; }
  ASSERT_TRUE(wait_for_relistings(1, 6s));
  EXPECT_EQ(taken()[0].folders, std::vector<std::string>{tree / "idx2"});
  EXPECT_TRUE(indexed(tree / "idx2/user.txt"));
}

TEST_F(LiveInotify, HeldChangesGoOnceTheHoldClears) {
  start();
  worker->hold_live_changes = true;
  { std::ofstream(tree / "a/held.txt") << "x"; }
  EXPECT_FALSE(wait_for_relistings(1, 3s));
  EXPECT_FALSE(indexed(tree / "a/held.txt"));
  worker->hold_live_changes = false;
  ASSERT_TRUE(wait_for_relistings(1, 3s));
  EXPECT_TRUE(indexed(tree / "a/held.txt"));
}

TEST_F(LiveInotify, AFolderRenamedAfterItWasWatchedReportsUnderItsNewName) {
  start();
  fs::rename(tree / "a", tree / "z");
  ASSERT_TRUE(wait_for_relistings(1, 6s));
  EXPECT_TRUE(indexed(tree / "z/b/c/old.txt"));
  EXPECT_FALSE(indexed(tree / "a"));
  { std::ofstream(tree / "z/b/after.txt") << "x"; }
  ASSERT_TRUE(wait_for_relistings(2, 6s));
  EXPECT_EQ(taken()[1].folders, std::vector<std::string>{tree / "z/b"});
  EXPECT_TRUE(indexed(tree / "z/b/after.txt"));
}

// A file that grew inside a folder renamed and renamed back before the
// hand-over kept its old size: the hand-over named the folder by its passing
// name, which the index does not know. Here the folder's name is not UTF-8
// and the rename changes only its letter case, as in the churn that found it.
TEST_F(LiveInotify, AFileThatGrewInAFolderRenamedAndRenamedBackIsUpdated) {
  start();
  ASSERT_TRUE(watch);
  fs::create_directories(tree / "a/x\xE2\x82/in");
  { std::ofstream(tree / "a/x\xE2\x82/in/data") << "12345"; }
  ASSERT_TRUE(wait_for_relistings(1, 6s));
  ASSERT_EQ(indexed_size(tree / "a/x\xE2\x82/in/data"), 5u);
  const std::size_t before = taken().size();

  worker->hold_live_changes = true;
  std::this_thread::sleep_for(300ms);  // a hand-over under way ends first
  fs::rename(tree / "a/x\xE2\x82", tree / "a/X\xE2\x82");
  { std::ofstream(tree / "a/X\xE2\x82/in/data", std::ios::app) << "6789"; }
  fs::rename(tree / "a/X\xE2\x82", tree / "a/x\xE2\x82");
  std::this_thread::sleep_for(300ms);  // the notifications reach the watch
  worker->hold_live_changes = false;
  ASSERT_TRUE(wait_for_relistings(before + 1, 6s));
  EXPECT_EQ(indexed_size(tree / "a/x\xE2\x82/in/data"), 9u);
}

// A folder renamed away and another made in its place with the same name
// before the hand-over: the listing of their parent took the new folder for
// the old one (same name, both folders) and left the old contents under it.
TEST_F(LiveInotify, AFolderMadeInThePlaceOfARenamedOneHoldsOnlyItsOwnContents) {
  start();
  ASSERT_TRUE(watch);
  worker->hold_live_changes = true;
  std::this_thread::sleep_for(300ms);  // a hand-over under way ends first
  fs::rename(tree / "a/b", tree / "a/renamed");
  fs::create_directories(tree / "a/b/fresh");
  std::this_thread::sleep_for(300ms);  // the notifications reach the watch
  worker->hold_live_changes = false;
  ASSERT_TRUE(wait_for_relistings(1, 6s));
  const std::set<std::string> paths = live_paths(index);
  EXPECT_TRUE(paths.contains(tree / "a/renamed/c/old.txt"));
  EXPECT_TRUE(paths.contains(tree / "a/b/fresh"));
  EXPECT_FALSE(paths.contains(tree / "a/b/c"));
  EXPECT_FALSE(paths.contains(tree / "a/b/c/old.txt"));
}

// Changes still pending when the window closed were lost: the final save
// now applies them, and marks the source due when it cannot.
TEST_F(LiveInotify, ChangesPendingWhenTheWindowClosesAreAppliedBeforeTheFinalSave) {
  testing::TempDir data{"nvfind-live-data"};
  const std::string index_path = data / "index.bin";
  ASSERT_TRUE(save_check_history({{root, {5, 6}}, {"/elsewhere", {5, 6}}}, index_path, "key"));
  start();
  worker->hold_live_changes = true;  // as the close request sets it
  { std::ofstream(tree / "a/b/late.txt") << "x"; }
  std::this_thread::sleep_for(300ms);
  watch.reset();  // the window's end
  EXPECT_FALSE(indexed(tree / "a/b/late.txt"));
  // The new file, and perhaps the folder's time.
  EXPECT_GE(apply_left_live_changes(*worker, index, ChangeSeams{}, std::vector<std::string>{root}, index_path, "key"),
            1u);
  EXPECT_TRUE(indexed(tree / "a/b/late.txt"));
  EXPECT_TRUE(worker->dirty.load());
  EXPECT_TRUE(load_check_history(index_path, "key").contains(root));

  // A folder that cannot be listed: its source is checked at the next start.
  worker->live_pending.set({tree / "a/b"});
  ChangeSeams failing;
  failing.lister = [](std::string_view path, const ExclusionMatcher&, const IndexProgress&)
      -> Result<std::vector<ListedChild>> { return fail(IoError::other("input/output error: " + std::string(path))); };
  apply_left_live_changes(*worker, index, failing, std::vector<std::string>{root, "/elsewhere"}, index_path, "key");
  const CheckHistory h = load_check_history(index_path, "key");
  EXPECT_FALSE(h.contains(root));
  EXPECT_TRUE(h.contains("/elsewhere"));
  EXPECT_TRUE(worker->live_pending.get().empty());
}

TEST_F(LiveInotify, LostEventsAskForAFullCheck) {
  start();
  ASSERT_TRUE(watcher);
  watcher->inject_records_for_test(inotify_record(-1, IN_Q_OVERFLOW));
  for (int i = 0; i < 300 && !worker->full_check_requested.load(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(worker->full_check_requested.load());
}

TEST_F(LiveInotify, RootsThatCannotBeWatchedAreCounted) {
  // The system out of watches for a folder deep in one root fails that root
  // whole; a root that does not exist fails too; the third root is watched.
  testing::TempDir other{"nvfind-live-other"};
  fs::create_directories(other / "deep/er");
  InotifyOptions options;
  const std::string deep = other / "deep/er";
  options.add_watch = [deep](int fd, const std::string& path, std::uint32_t mask) {
    if (path == deep) {
      errno = ENOSPC;
      return -1;
    }
    return ::inotify_add_watch(fd, path.c_str(), mask);
  };
  start(options, {other.path(), tree / "missing", root});
  ASSERT_TRUE(watch);
  EXPECT_EQ(worker->watch_failed_count.load(), 2u);
  ASSERT_TRUE(watcher);
  EXPECT_EQ(watcher->watch_count(), 5u) << "the tree's own five folders only";

  // With no root watchable nothing runs.
  watch.reset();
  start(options, {other.path(), tree / "missing"});
  EXPECT_FALSE(watch);
  EXPECT_EQ(worker->watch_failed_count.load(), 2u);
}

}  // namespace
}  // namespace nv
