// The change check on real temporary trees: a scanned and saved index, changes
// on disk, the check thread run to its end, then the index, index.bin,
// index.checks and index.journal looked at.
#include "core/live/change_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "core/base/read_file.h"
#include "core/index/entry_names.h"
#include "core/index/index_file.h"
#include "core/index/save_job.h"
#include "core/jobs/relist_fixture.h"
#include "core/live/live_fixtures.h"
#include "core/scan/mounts.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using testing::live_paths;
using testing::live_rows;

constexpr std::string_view kKey = "v2|test-check";
constexpr std::int64_t kStart = 1'700'000'000;

void make_file(const std::string& path, std::size_t size = 0, std::int64_t mtime = 1'600'000'000) {
  testing::make_file(path, size, mtime);
}

std::string bytes_of(const std::string& path) { return read_file(path).value_or("<missing>"); }

std::uint64_t inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A lister over the real disk that counts, and can hold a chosen folder until
// released (to look at locks, or to raise stop in the middle of a walk).
struct WatchedLister {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> listed;
  std::string hold_at;
  bool holding = false, released = false;
  std::function<void()> at_hold;

  FolderLister fn() {
    return [this](std::string_view path, const ExclusionMatcher& m, const IndexProgress& p) {
      {
        std::unique_lock lk(mu);
        listed.emplace_back(path);
        if (!hold_at.empty() && path == hold_at) {
          holding = true;
          cv.notify_all();
          if (at_hold) at_hold();
          cv.wait(lk, [&] { return released; });
        }
      }
      return list_folder(path, m, p);
    };
  }
  void wait_until_holding() {
    std::unique_lock lk(mu);
    cv.wait(lk, [&] { return holding; });
  }
  void release() {
    std::lock_guard lk(mu);
    released = true;
    cv.notify_all();
  }
  std::size_t count() {
    std::lock_guard lk(mu);
    return listed.size();
  }
};

struct Check : ::testing::Test {
  testing::TempDir tree{"nvfind-check-tree"};
  testing::TempDir data{"nvfind-check-data"};
  std::string root = tree.path();
  std::string index_path = data / "index.bin";
  SharedIndex index;
  std::shared_ptr<IndexWorkerShared> worker;
  SharedJournalState journal = new_journal_state();
  WatchedLister lister;
  std::optional<std::tuple<CheckHistory, std::string, std::string>> sent;
  std::vector<std::string> servers_refreshed;
  std::int64_t clock = kStart;

  // Scans the tree and saves index.bin with its side files, as a finished
  // index build leaves them.
  void scan_and_save() {
    testing::set_folder_times(root, testing::kScannedFolderTime);
    index = testing::scan_tree(root, ExclusionMatcher{});
    worker = new_index_worker_shared(index, nullptr, {});
    auto p = new_index_progress();
    ASSERT_TRUE(save_index_job(index, index_path, kKey, *p, journal_step(journal)));
  }

  // The task of a check of `sources`. The folders changed since the scan get
  // a time of their own, one the check can trust.
  ChangeCheckTask task(std::vector<std::string> sources) {
    testing::settle_changed_folders(root);
    ChangeCheckTask t;
    t.send_history = [this](CheckHistory h, std::string path, std::string key) {
      sent.emplace(std::move(h), std::move(path), std::move(key));
    };
    t.sources = std::move(sources);
    t.index_path = index_path;
    t.key = std::string(kKey);
    t.check_lock = std::make_shared<std::mutex>();
    t.index = index;
    t.progress = new_index_progress();
    t.journal = journal;
    t.worker = worker;
    t.save_flag = std::make_shared<std::atomic<bool>>(false);
    t.save_lock = std::make_shared<std::mutex>();
    t.save_progress = new_index_progress();
    t.seams.lister = lister.fn();
    t.refresh_servers = [this](const SharedIndex&, IndexProgress&, const ExclusionMatcher&,
                               std::span<const std::string> servers, const ServerListLimits&) -> std::uint64_t {
      servers_refreshed.assign(servers.begin(), servers.end());
      return 0;
    };
    t.unix_now = [this] { return clock++; };
    worker->hold_live_changes = true;  // as the starter sets it
    return t;
  }

  // Runs a check of `sources` to its end; gives its progress.
  std::shared_ptr<IndexProgress> run(std::vector<std::string> sources) {
    ChangeCheckTask t = task(std::move(sources));
    auto progress = t.progress;
    change_check_thread(std::move(t));
    EXPECT_TRUE(progress->finished.load());
    EXPECT_FALSE(worker->hold_live_changes.load());
    return progress;
  }

  CheckHistory saved_history() { return load_check_history(index_path, kKey); }
};

TEST_F(Check, AnUnchangedSourceListsNoFolderAndIsRecordedAsChecked) {
  make_file(root + "/a/b/c/f", 1);
  make_file(root + "/d/g", 2);
  scan_and_save();
  const std::string index_before = bytes_of(index_path);
  const std::uint64_t index_inode = inode(index_path);
  auto p = run({root + "/"});
  EXPECT_EQ(lister.count(), 0u);
  EXPECT_EQ(p->count.load(), 5u);  // root, a, a/b, a/b/c, d visited
  EXPECT_EQ(p->save_error.get(), std::nullopt);
  EXPECT_FALSE(p->index_changed.load());
  // Nothing changed: index.bin is not written again, the journal and the
  // history are.
  EXPECT_EQ(inode(index_path), index_inode);
  EXPECT_EQ(bytes_of(index_path), index_before);
  EXPECT_TRUE(fs::exists(data / "index.journal"));
  const CheckHistory h = saved_history();
  ASSERT_TRUE(h.contains(root));
  EXPECT_EQ(h.at(root).last_success, kStart);
  EXPECT_GT(h.at(root).last_check, kStart);
  ASSERT_TRUE(sent);
  EXPECT_EQ(std::get<0>(*sent), h);
  EXPECT_EQ(std::get<1>(*sent), index_path);
  EXPECT_EQ(std::get<2>(*sent), kKey);
}

TEST_F(Check, ChangedFoldersAreListedAndTheResultMatchesAFreshScan) {
  make_file(root + "/a/keep", 1);
  make_file(root + "/a/gone", 1);
  make_file(root + "/b/deep/old", 1);
  make_file(root + "/c/x", 1);
  scan_and_save();
  const std::uint64_t generation = worker->change_generation.load();
  fs::remove(root + "/a/gone");
  make_file(root + "/a/new/inner/file", 4);
  make_file(root + "/b/deep/added", 2);
  fs::remove_all(root + "/c");
  auto p = run({root});
  EXPECT_TRUE(p->index_changed.load());
  EXPECT_EQ(live_rows(index), live_rows(testing::scan_tree(root, ExclusionMatcher{})));
  EXPECT_GT(worker->change_generation.load(), generation);
  EXPECT_FALSE(worker->dirty.load());  // saved
  // index.bin holds the change.
  auto loaded = load_index_file(index_path, nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(live_rows(*loaded), live_rows(index));
  // A second check finds nothing to list.
  const std::size_t listed = lister.count();
  run({root});
  EXPECT_EQ(lister.count(), listed);
}

TEST_F(Check, ADeletedRootKeepsItsEntryAndTheSourceStaysDue) {
  make_file(root + "/sub/f");
  scan_and_save();
  const std::string gone = root + "/sub";
  // The source is the sub folder's own root in a second index.
  index = testing::scan_tree(gone, ExclusionMatcher{});
  worker = new_index_worker_shared(index, nullptr, {});
  fs::remove_all(gone);
  auto p = run({gone});
  EXPECT_EQ(p->problem_count.load(), 1u);
  EXPECT_TRUE(p->completed_sources.get().empty());
  EXPECT_TRUE(live_paths(index).contains(gone));
  const CheckHistory h = saved_history();
  EXPECT_EQ(h.at(gone).last_success, 0);
  EXPECT_TRUE(source_check_due(h, h.at(gone).last_check + 900, gone));
}

TEST_F(Check, ASourceThatIsNoRootIsNotWalkedAndNeverComplete) {
  make_file(root + "/a/f");
  scan_and_save();
  auto p = run({root + "/a", "/not/indexed"});
  EXPECT_EQ(p->count.load(), 0u);
  const CheckHistory h = saved_history();
  EXPECT_EQ(h.at(root + "/a").last_success, 0);
  EXPECT_EQ(h.at("/not/indexed").last_success, 0);
}

TEST_F(Check, AStopDuringTheWalkLeavesIndexAndFilesAsTheyWere) {
  make_file(root + "/a/f");
  make_file(root + "/b/f");
  scan_and_save();
  ASSERT_TRUE(save_check_history({{root, {5, 6}}}, index_path, kKey));
  const auto rows = live_rows(index);
  const std::string bin = bytes_of(index_path), checks = bytes_of(data / "index.checks");
  const std::string journal_bytes = bytes_of(data / "index.journal");
  make_file(root + "/a/new");
  make_file(root + "/b/new");
  ChangeCheckTask t = task({root});
  auto p = t.progress;
  lister.at_hold = [p] { p->stop = true; };
  make_file(root + "/new-at-root");  // the root itself changed: listed first
  lister.hold_at = root;
  std::thread th(change_check_thread, std::move(t));
  lister.wait_until_holding();
  lister.release();
  th.join();
  EXPECT_TRUE(p->finished.load());
  EXPECT_FALSE(worker->hold_live_changes.load());
  EXPECT_EQ(live_rows(index), rows);
  EXPECT_EQ(bytes_of(index_path), bin);
  EXPECT_EQ(bytes_of(data / "index.checks"), checks);
  EXPECT_EQ(bytes_of(data / "index.journal"), journal_bytes);
  EXPECT_FALSE(sent);
}

TEST_F(Check, HoldsTheUpdateLockForItsWholeRun) {
  make_file(root + "/a/f");
  scan_and_save();
  make_file(root + "/a/g");
  lister.hold_at = root + "/a";
  ChangeCheckTask t = task({root});
  std::thread th(change_check_thread, std::move(t));
  lister.wait_until_holding();
  // Live monitoring or a file operation would wait here.
  EXPECT_FALSE(worker->update_lock.try_lock());
  lister.release();
  th.join();
  EXPECT_TRUE(worker->update_lock.try_lock());
  worker->update_lock.unlock();
}

TEST_F(Check, ANetworkMountInsideASourceIsALeaf) {
  make_file(root + "/share/inner/f");
  make_file(root + "/local/f");
  scan_and_save();
  make_file(root + "/share/inner/new");
  make_file(root + "/share/new");
  static std::string mount;
  mount = root + "/share";
  ChangeCheckTask t = task({root});
  t.seams.network = [] {
    auto set = std::make_shared<PathSet>();
    set->insert(mount);
    return NetworkMounts(set);
  };
  auto p = t.progress;
  change_check_thread(std::move(t));
  for (const std::string& path : lister.listed) EXPECT_FALSE(path.starts_with(mount)) << path;
  EXPECT_FALSE(live_paths(index).contains(root + "/share/new"));
  EXPECT_EQ(p->count.load(), 2u);  // root and local
}

TEST_F(Check, ManyFoldersAreSplitOverThePoolAndAllChecked) {
  for (int i = 0; i < 300; ++i) make_file(root + "/d" + std::to_string(i) + "/sub/f");
  scan_and_save();
  for (int i = 0; i < 300; i += 7) make_file(root + "/d" + std::to_string(i) + "/sub/new");
  auto p = run({root});
  EXPECT_EQ(p->count.load(), 601u);
  EXPECT_EQ(live_rows(index), live_rows(testing::scan_tree(root, ExclusionMatcher{})));
}

TEST_F(Check, ServersGoToTheServerRefreshUnlessStopped) {
  make_file(root + "/f");
  scan_and_save();
  run({root, "sftp://u@h/srv", "ftp://h/"});
  EXPECT_EQ(servers_refreshed, (std::vector<std::string>{"sftp://u@h/srv", "ftp://h/"}));
  servers_refreshed.clear();
  ChangeCheckTask t = task({"sftp://u@h/srv"});
  t.progress->stop = true;
  change_check_thread(std::move(t));
  EXPECT_TRUE(servers_refreshed.empty());
}

TEST_F(Check, AFailedSaveKeepsTheChangesUnsavedAndRecordsNoHistory) {
  make_file(root + "/f");
  scan_and_save();
  make_file(root + "/g");
  fs::create_directories(data / "index.key.pending/blocker");  // the key cannot be written
  auto p = run({root});
  ASSERT_TRUE(p->save_error.get());
  EXPECT_TRUE(p->save_error.get()->starts_with("Saving failed: "));
  EXPECT_TRUE(worker->dirty.load());
  EXPECT_FALSE(sent);
  EXPECT_TRUE(saved_history().empty());
}

TEST_F(Check, AFailedHistorySaveIsTheOutcomeAndTheHistoryStillGoesToTheWindow) {
  make_file(root + "/f");
  scan_and_save();
  fs::create_directories(data / "index.checks.pending/blocker");
  auto p = run({root});
  ASSERT_TRUE(p->save_error.get());
  EXPECT_TRUE(p->save_error.get()->starts_with("Could not save check history: "));
  ASSERT_TRUE(sent);
  EXPECT_TRUE(std::get<0>(*sent).contains(root));
}

TEST_F(Check, ARunningSaveMeansNoSaveAndNoHistory) {
  make_file(root + "/f");
  scan_and_save();
  make_file(root + "/g");
  ChangeCheckTask t = task({root});
  t.save_flag->store(true);
  auto flag = t.save_flag;
  change_check_thread(std::move(t));
  EXPECT_TRUE(worker->dirty.load());  // applied, left for the running save's successor
  EXPECT_TRUE(flag->load());          // not ours to clear
  EXPECT_FALSE(sent);
}

// Folders whose names are not UTF-8 are known to the index with U+FFFD in
// place of their bytes; the check finds them on disk by their listed bytes.
// Two names that became one text are both reached.
TEST_F(Check, ChangesInsideFoldersWhoseNamesAreNotUtf8AreFound) {
  const std::string ff = root + "/\xFF", fe = root + "/\xFE";
  make_file(ff + "/old");
  make_file(ff + "/deeper/old");
  make_file(fe + "/old");
  scan_and_save();
  make_file(ff + "/new-in-ff");
  make_file(ff + "/deeper/new-deeper");
  make_file(fe + "/new-in-fe");
  auto p = run({root});
  EXPECT_EQ(p->problem_count.load(), 0u);
  EXPECT_EQ(p->completed_sources.get(), std::vector<std::string>{root});
  const std::set<std::string> paths = live_paths(index);
  const std::string text = root + "/\xEF\xBF\xBD";
  EXPECT_TRUE(paths.contains(text + "/new-in-ff"));
  EXPECT_TRUE(paths.contains(text + "/deeper/new-deeper"));
  EXPECT_TRUE(paths.contains(text + "/new-in-fe"));
  EXPECT_EQ(live_rows(index), live_rows(testing::scan_tree(root, ExclusionMatcher{})));
}

// Two folders whose names read alike ("\uFFFD" each) were paired with the
// names on disk in listing order: one's time could be read for the other's
// entry, which was then listed against the wrong folder and took its
// children. Either one changed, in both orders of the disk.
TEST_F(Check, AChangeInOneOfTwoFoldersThatReadAlikeChangesThatOneOnly) {
  const char* const changed[] = {"\xFF", "\xFE"};
  for (std::size_t i = 0; i < std::size(changed); ++i) {
    const std::string base = root + "/" + std::to_string(i);
    make_file(base + "/\xFF/a", 1);
    make_file(base + "/\xFF/deep/x", 1);
    make_file(base + "/\xFE/b", 2);
    make_file(base + "/\xFE/deep/y", 2);
  }
  scan_and_save();
  for (std::size_t i = 0; i < std::size(changed); ++i) {
    make_file(root + "/" + std::to_string(i) + "/" + changed[i] + "/new", 7);
    make_file(root + "/" + std::to_string(i) + "/" + changed[i] + "/deep/new-deeper", 8);
  }
  auto p = run({root});
  EXPECT_EQ(p->problem_count.load(), 0u);
  for (std::size_t i = 0; i < std::size(changed); ++i) {
    SCOPED_TRACE(lossy_utf8(changed[i]));
    const std::string base = root + "/" + std::to_string(i);
    EXPECT_EQ(testing::holdings_in_index(index, base), testing::holdings_on_disk(base));
  }
  EXPECT_EQ(live_rows(index), live_rows(testing::scan_tree(root, ExclusionMatcher{})));
}

// A folder the walk cannot find on disk by its bytes (here gone while its
// parent kept its time) leaves the source incomplete, so it is tried again.
TEST_F(Check, AFolderWhoseNameIsNotUtf8AndCannotBeReachedLeavesTheSourceIncomplete) {
  make_file(root + "/\xFF/f");
  scan_and_save();
  fs::remove_all(root + "/\xFF");
  testing::set_folder_times(root, testing::kScannedFolderTime);
  auto p = run({root});
  EXPECT_EQ(p->problem_count.load(), 1u);
  EXPECT_TRUE(p->completed_sources.get().empty());
  EXPECT_EQ(saved_history().at(root).last_success, 0);
}

// A folder time in the future is trusted like any other: the folder is not
// listed at every check, and a change inside it (which gives it the current
// time) is still found.
TEST_F(Check, AFolderWhoseTimeLiesInTheFutureIsNotListedAtEveryCheck) {
  make_file(root + "/future/f");
  make_file(root + "/plain/f");
  testing::set_folder_times(root, testing::kScannedFolderTime);
  const std::int64_t future = unix_time_now() + 10 * 365 * 86'400;
  const struct timespec t[2] = {{future, 0}, {future, 0}};
  const auto give_future_time = [&] { ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/future").c_str(), t, 0), 0); };
  give_future_time();
  index = testing::scan_tree(root, ExclusionMatcher{});
  worker = new_index_worker_shared(index, nullptr, {});
  for (int i = 0; i < 2; ++i) {
    ChangeCheckTask task_now = task({root});
    give_future_time();  // task() gave every changed folder a time of its own
    change_check_thread(std::move(task_now));
  }
  EXPECT_EQ(lister.count(), 0u);
  make_file(root + "/future/new");
  run({root});
  EXPECT_TRUE(live_paths(index).contains(root + "/future/new"));
  EXPECT_EQ(live_rows(index), live_rows(testing::scan_tree(root, ExclusionMatcher{})));
}

TEST(ChangeCheckParts, SplitServerSourcesKeepsOrder) {
  const std::vector<std::string> in{"/a", "sftp://h/x", "/b", "FTP://h/"};
  const auto [servers, locals] = split_server_sources(in);
  EXPECT_EQ(servers, (std::vector<std::string>{"sftp://h/x", "FTP://h/"}));
  EXPECT_EQ(locals, (std::vector<std::string>{"/a", "/b"}));
}

}  // namespace
}  // namespace nv
