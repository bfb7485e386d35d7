/*
 * Runs the exclusion update on a real folder tree and checks what it leaves in the index, on disk
 * and in the window. The fixture scans the tree, wraps index and matcher in worker state, and
 * builds jobs whose callbacks record saves and outcomes. A run changes the index in memory, saves
 * it, then writes the snapshot, and the failure tests check how far that order got. Expected rows
 * come from a fresh scan under the new rules. The last two tests cover the small state that
 * decides when a waiting change may start.
 */
#include "core/jobs/exclusions_update.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/jobs/exclusion_snapshot.h"
#include "core/jobs/exclusions_update_state.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "core/jobs/relist_fixture.h"
#include "core/settings/test_env.h"
#include "core/settings/settings_matcher.h"

namespace nv {
namespace {

using testing::live_rows;
using testing::make_file;
using testing::scan_tree;
namespace fs = std::filesystem;

// Turns the built-in rule switches off, so a difference between two scans comes from the
// exclusions a test sets itself. The fixture passes an index folder outside the scanned tree, so
// saved files do not turn up as rows.
Settings plain_settings(const std::string& index_folder) {
  Settings s;
  s.skip_build_folders = false;
  s.preset_temporary = false;
  s.preset_application = false;
  s.preset_system = false;
  s.index_folder = index_folder;
  return s;
}

ExclusionMatcher matcher(const Settings& s) { return build_exclusion_matcher(s, "/nonexistent"); }

// What the window sees of one run: the outcome it was sent and the repaints.
struct WindowSide {
  // Guards both fields below, because the callbacks run on the update's thread while a test may be
  // reading.
  std::mutex mu;
  // One entry per finished run: nullopt for success, otherwise the error text.
  std::vector<std::optional<std::string>> applied;
  int repaints = 0;
};

class UpdateWorker : public ::testing::Test {
 protected:
  // Index and worker state start from the same base_ rules. A test that needs another starting
  // point scans again before it calls job().
  void SetUp() override {
    root_ = dir_.path() + "/tree";
    make_file(root_ + "/docs/a.txt", 3);
    make_file(root_ + "/docs/b.log", 5);
    make_file(root_ + "/build/out.o", 7);
    make_file(root_ + "/src/main.cpp", 11);
    base_ = plain_settings(dir_.path() + "/db");
    index_ = scan_tree(root_, matcher(base_));
    worker_ = new_index_worker_shared(index_, std::make_shared<const ExclusionMatcher>(matcher(base_)), {});
  }

  // Both settings are cloned, so the caller may change its own afterwards. Index, worker and lock
  // are taken as they are at the call; replacing the members later does not reach this job. The
  // callbacks capture the fixture, so a thread running the job must be joined before the test
  // ends.
  ExclusionsUpdateJob job(const Settings& old_settings, const Settings& new_settings) {
    ExclusionsUpdateJob j;
    j.new_settings = clone_settings(new_settings);
    j.old_settings = clone_settings(old_settings);
    j.worker = worker_;
    j.save_lock = save_lock_;
    j.index = index_;
    j.progress = new_exclusions_update_progress(new_settings, std::uint64_t{1} << 30);
    j.lister = [this](std::string_view path, const ExclusionMatcher& m, const IndexProgress& p) {
      ++listings_;
      return testing::list_real_folder(path, m, p);
    };
    // Writes no index file, only notes the call. It does so before returning an error, so a failed
    // attempt shows in saves_ too. There is no lock here: saves_ is read after the run has ended.
    j.save_index = [this](const SharedIndex&, const std::string& path, const std::string& key, IndexProgress&)
        -> Result<void> {
      saves_.push_back({path, key});
      if (save_error_) return fail(*save_error_);
      return {};
    };
    j.send_applied = [this](std::optional<std::string> outcome) {
      std::lock_guard lk(window_.mu);
      window_.applied.push_back(std::move(outcome));
    };
    j.request_repaint = [this] {
      std::lock_guard lk(window_.mu);
      ++window_.repaints;
    };
    return j;
  }

  std::string snapshot_path() const { return exclusions_snapshot_path(index_file_path(base_)); }

  testing::TempDir dir_;
  std::string root_;
  Settings base_;
  SharedIndex index_;
  std::shared_ptr<IndexWorkerShared> worker_;
  std::shared_ptr<std::mutex> save_lock_ = std::make_shared<std::mutex>();
  std::atomic<int> listings_{0};
  std::vector<std::pair<std::string, std::string>> saves_;
  std::optional<IoError> save_error_;
  WindowSide window_;
};

TEST_F(UpdateWorker, ListingBackLeavesOutTheOwnDataFoldersOfTheWorkerState) {
  Settings old = clone_settings(base_);
  old.exclude_folders = {"build"};
  index_ = scan_tree(root_, matcher(old));
  // The third argument names build as an own data folder, in lower case. It lives in the worker
  // state, not in the settings, so it still holds once the exclusion is gone.
  worker_ = new_index_worker_shared(index_, std::make_shared<const ExclusionMatcher>(matcher(old)),
                                    {to_lower(root_ + "/build")});

  exclusions_update_thread(job(old, base_));

  EXPECT_EQ(window_.applied, (std::vector<std::optional<std::string>>{std::nullopt}));
  auto r = index_->read();
  // Shows that the index has a root for this tree, so the miss below is about build alone.
  EXPECT_NE(find_folder_by_path(*r, root_ + "/docs").kind, FolderLookupKind::no_root);
  EXPECT_NE(find_folder_by_path(*r, root_ + "/build").kind, FolderLookupKind::found)
      << "the program's own folder is never listed into the index";
}

TEST_F(UpdateWorker, AppliesSavesAndReports) {
  Settings now = clone_settings(base_);
  now.exclude_folders = {"build"};
  now.exclude_files = "*.log";
  worker_->dirty.store(false);
  const auto generation = worker_->change_generation.load();

  exclusions_update_thread(job(base_, now));

  EXPECT_EQ(live_rows(index_), live_rows(scan_tree(root_, matcher(now))));
  EXPECT_EQ(window_.applied, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(window_.repaints, 1);
  EXPECT_EQ(worker_->change_generation.load(), generation + 1);
  EXPECT_FALSE(worker_->dirty.load()) << "saved";
  ASSERT_EQ(saves_.size(), 1u);
  EXPECT_EQ(saves_[0].first, index_file_path(now));
  EXPECT_EQ(saves_[0].second, index_key_text(now));
  EXPECT_EQ(read_exclusions_snapshot(index_file_path(now)), now);
  auto installed = worker_->matcher.get();
  EXPECT_TRUE(matchers_equivalent(*installed, matcher(now))) << "later scans use the new rules";
  EXPECT_TRUE(save_lock_->try_lock()) << "the save lock is released";
  save_lock_->unlock();
  EXPECT_TRUE(worker_->update_lock.try_lock());
  worker_->update_lock.unlock();
}

TEST_F(UpdateWorker, UndoListsTheFoldersBackAndSaves) {
  Settings excluded = clone_settings(base_);
  // One exclusion by name and one by full path, so the undo has to bring back both kinds.
  excluded.exclude_folders = {"build", root_ + "/docs"};
  exclusions_update_thread(job(base_, excluded));
  exclusions_update_thread(job(excluded, base_));
  EXPECT_EQ(live_rows(index_), live_rows(scan_tree(root_, matcher(base_))));
  EXPECT_EQ(window_.applied, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
  EXPECT_EQ(read_exclusions_snapshot(index_file_path(base_)), base_);
}

TEST_F(UpdateWorker, FailedListingIsReportedAndNothingIsSaved) {
  Settings old = clone_settings(base_);
  old.exclude_folders = {root_ + "/docs"};
  // This index lacks docs, so returning to base_ has to list it, and that is the listing made to
  // fail.
  index_ = scan_tree(root_, matcher(old));
  auto j = job(old, base_);
  j.index = index_;
  j.lister = [](std::string_view path, const ExclusionMatcher& m, const IndexProgress& p)
      -> Result<std::vector<ListedChild>> {
    // A denied permission keeps what the index knew, as in a scan; any other
    // failure fails the run.
    if (path.ends_with("/docs")) return fail(IoError::other(std::string(path) + ": Input/output error"));
    return testing::list_real_folder(path, m, p);
  };
  exclusions_update_thread(std::move(j));

  ASSERT_EQ(window_.applied.size(), 1u);
  EXPECT_EQ(window_.applied[0], root_ + "/docs: Input/output error");
  EXPECT_TRUE(saves_.empty());
  EXPECT_FALSE(fs::exists(snapshot_path()));
  EXPECT_TRUE(worker_->dirty.load()) << "a later save picks the changes up";
}

TEST_F(UpdateWorker, FailedSaveKeepsTheChangesInMemory) {
  Settings now = clone_settings(base_);
  now.exclude_files = "*.cpp";
  save_error_ = IoError::other("disk full");
  // The index in memory changes before the save is tried, so main.cpp is gone from the rows
  // although the run reports an error. A snapshot here would pair the new rules with an index that
  // was never saved under them.
  exclusions_update_thread(job(base_, now));
  EXPECT_EQ(window_.applied, (std::vector<std::optional<std::string>>{"disk full"}));
  EXPECT_FALSE(fs::exists(snapshot_path())) << "no snapshot for an index that was not saved";
  EXPECT_TRUE(worker_->dirty.load());
  EXPECT_EQ(live_rows(index_), live_rows(scan_tree(root_, matcher(now))));
}

TEST_F(UpdateWorker, DemoChangesMemoryOnly) {
  Settings now = clone_settings(base_);
  now.exclude_folders = {"docs"};
  auto j = job(base_, now);
  j.demo = true;
  exclusions_update_thread(std::move(j));
  EXPECT_EQ(window_.applied, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_TRUE(saves_.empty());
  EXPECT_FALSE(fs::exists(dir_.path() + "/db"));
  EXPECT_EQ(live_rows(index_), live_rows(scan_tree(root_, matcher(now))));
}

TEST_F(UpdateWorker, ExitEndsARunningUpdateWithoutSaving) {
  // Regression: the update once held its job state alone, so closing the
  // window could not end it and the process ran on invisibly.
  Settings old = clone_settings(base_);
  old.exclude_files = "*.log";
  index_ = scan_tree(root_, matcher(old));
  auto j = job(old, base_);  // removing *.log lists every folder again
  j.index = index_;
  // Copied before the job is moved into the thread, since the test needs it to reach the running
  // job.
  std::shared_ptr<IndexProgress> held_by_window = j.progress;
  std::mutex mu;
  std::condition_variable cv;
  bool listing = false, exiting = false;
  j.lister = [&](std::string_view path, const ExclusionMatcher& m, const IndexProgress& p) {
    std::unique_lock lk(mu);
    listing = true;
    cv.notify_all();
    // The wait releases mu, which lets the test take it. Once exiting is set, later calls pass
    // straight through.
    cv.wait(lk, [&] { return exiting; });
    return testing::list_real_folder(path, m, p);
  };
  std::thread t(exclusions_update_thread, std::move(j));
  {
    std::unique_lock lk(mu);
    cv.wait(lk, [&] { return listing; });
    // Set while the lister is still blocked, so the flag is already up when the listing returns.
    // Setting it after the release could let the run finish first.
    held_by_window->end_scan.store(true);  // the exit path
    exiting = true;
    cv.notify_all();
  }
  t.join();
  ASSERT_EQ(window_.applied.size(), 1u);
  ASSERT_TRUE(window_.applied[0].has_value());
  EXPECT_TRUE(window_.applied[0]->starts_with("Indexing stopped | ")) << *window_.applied[0];
  EXPECT_TRUE(saves_.empty());
  EXPECT_FALSE(fs::exists(snapshot_path())) << "the next start reconciles from the old snapshot";
  EXPECT_TRUE(save_lock_->try_lock()) << "the exit save can run";
  save_lock_->unlock();
}

TEST_F(UpdateWorker, WaitsForARunningSave) {
  Settings now = clone_settings(base_);
  now.exclude_folders = {"build"};
  std::unique_lock background_save(*save_lock_);
  std::thread t(exclusions_update_thread, job(base_, now));
  // Gives the thread time to reach the lock. A slow start can hide a missing wait but cannot make
  // a correct run fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard lk(window_.mu);
    EXPECT_TRUE(window_.applied.empty()) << "no update while a save holds the lock";
  }
  background_save.unlock();
  t.join();
  EXPECT_EQ(window_.applied.size(), 1u);
}

TEST(ExclusionsUpdateMemoryLimit, ClampsTheSetting) {
  struct Case {
    std::uint64_t mb;
    std::uint64_t want;
  };
  const std::uint64_t fallback = 777;
  // The shift by 20 turns MiB into bytes. 100 is raised to 256, 5000 is lowered to 3500 and 1024
  // passes unchanged. 0 selects the fallback, and 777 bytes stays as it is although it lies far
  // below the lower bound.
  for (const Case& c : {Case{100, 256ull << 20}, Case{5000, 3500ull << 20}, Case{0, fallback},
                        Case{1024, 1024ull << 20}}) {
    Settings s;
    s.index_memory_mb = c.mb;
    EXPECT_EQ(new_exclusions_update_progress(s, fallback)->memory_limit.load(), c.want) << c.mb;
  }
}

TEST_F(UpdateWorker, TwoQuickChangesEndInTwoRunsFromTheFirstResult) {
  // The window's part: apply_settings remembers the base and starts an update
  // when nothing blocks; ExclusionsApplied finishes it and the next frame
  // starts the waiting change.
  ExclusionUpdateState state;
  Settings current = clone_settings(base_);
  std::vector<std::thread> threads;
  std::mutex gate_mu;
  std::condition_variable gate_cv;
  bool gate_open = false;

  // The base is remembered before current is replaced, since it must be the rules the index
  // follows. While a run is marked as going, take_exclusion_update returns nothing and the change
  // waits.
  auto apply_settings = [&](Settings next) {
    remember_exclusion_base(state, current);
    current = std::move(next);
    if (auto from = take_exclusion_update(state, {})) {
      auto j = job(*from, current);
      auto inner = j.lister;
      j.lister = [&, inner](std::string_view path, const ExclusionMatcher& m, const IndexProgress& p) {
        std::unique_lock lk(gate_mu);
        gate_cv.wait(lk, [&] { return gate_open; });
        return inner(path, m, p);
      };
      threads.emplace_back(exclusions_update_thread, std::move(j));
    }
  };

  Settings first = clone_settings(base_);
  first.exclude_files = "*.log";
  Settings second = clone_settings(first);
  // Going from first to second brings docs/b.log back and drops src. A run that started from base_
  // instead would see no file rule removed, and so no reason to list b.log again.
  second.exclude_files = "";
  second.exclude_folders = {"src"};
  apply_settings(first);
  ASSERT_TRUE(state.exclusions_updating);
  apply_settings(second);
  ASSERT_TRUE(state.exclusion_base.has_value()) << "the second change waits";
  EXPECT_EQ(*state.exclusion_base, first) << "it goes from the first change's result";
  EXPECT_EQ(threads.size(), 1u);

  {
    std::lock_guard lk(gate_mu);
    gate_open = true;
  }
  gate_cv.notify_all();
  // Joined before the state is finished, so the second run starts on an index that no other run is
  // changing.
  threads[0].join();
  EXPECT_TRUE(finish_exclusion_update(state)) << "a further change waits: live changes stay on hold";
  auto from = take_exclusion_update(state, {});
  ASSERT_TRUE(from.has_value());
  threads.emplace_back(exclusions_update_thread, job(*from, current));
  threads[1].join();
  EXPECT_FALSE(finish_exclusion_update(state));
  EXPECT_FALSE(take_exclusion_update(state, {}).has_value());
  EXPECT_EQ(live_rows(index_), live_rows(scan_tree(root_, matcher(second))));
  EXPECT_EQ(read_exclusions_snapshot(index_file_path(second)), second);
}

TEST(ExclusionUpdateState, BlockersKeepTheChangeWaiting) {
  Settings before;
  before.exclude_files = "*.a";
  // Each entry sets one of the five flags, so every blocker is shown to hold the change back by
  // itself.
  for (auto blockers :
       {ExclusionUpdateBlockers{true, false, false, false, false}, ExclusionUpdateBlockers{false, true, false, false, false},
        ExclusionUpdateBlockers{false, false, true, false, false}, ExclusionUpdateBlockers{false, false, false, true, false},
        ExclusionUpdateBlockers{false, false, false, false, true}}) {
    ExclusionUpdateState state;
    remember_exclusion_base(state, before);
    EXPECT_FALSE(take_exclusion_update(state, blockers).has_value());
    // A refused take must leave the base in place, or the later try would have nothing to start
    // from.
    EXPECT_TRUE(state.exclusion_base.has_value());
    EXPECT_FALSE(state.exclusions_updating);
    // Once indexing is resumed (or the job ended), the update starts.
    EXPECT_EQ(take_exclusion_update(state, {}), before);
    EXPECT_TRUE(state.exclusions_updating);
  }
  ExclusionUpdateState state;
  EXPECT_FALSE(take_exclusion_update(state, {}).has_value()) << "nothing waits";
  Settings later;
  remember_exclusion_base(state, before);
  // The index still follows the first base. Replacing it would compute the change from rules that
  // were never applied.
  remember_exclusion_base(state, later);
  EXPECT_EQ(state.exclusion_base, before) << "the first base stays";
}

}  // namespace
}  // namespace nv
