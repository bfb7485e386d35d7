/*
 * Runs the thread function that loads a saved index at start-up and checks what the window gets
 * and what is left on disk. Each test saves an index under one set of settings, then runs the
 * loader with the same or other settings. The loader compares the key, reconciles the entries with
 * changed exclusion rules, saves again where needed and delivers exactly one result. The expected
 * rows come from a fresh scan under the current rules, so loading and reconciling must end where a
 * new scan would. Problems in updating become notices and do not withhold the store.
 */
#include "core/jobs/saved_index_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "core/base/unicode.h"
#include "core/index/index_file.h"
#include "core/index/index_side_files.h"
#include "core/jobs/exclusion_apply.h"
#include "core/jobs/exclusion_snapshot.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "core/rules/rule_texts.h"
#include "core/jobs/relist_fixture.h"
#include "core/settings/test_env.h"
#include "core/settings/settings_matcher.h"

namespace nv {
namespace {

using testing::live_rows;
using testing::make_file;
using testing::scan_tree;
namespace fs = std::filesystem;

// What the window receives.
struct Received {
  std::vector<LoaderResult> results;
  std::vector<std::string> notices;
  int repaints = 0;
};

// Tells whether a file was replaced: one written as a new file and renamed into place has another
// inode, while an untouched one keeps its own. A file that cannot be examined gives 0.
ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Holds the tree, the settings and everything the loader sent. The usual course is save_index(),
// then the loader on job(), then only_result() and the files on disk.
class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() + "/tree";
    make_file(root_ + "/docs/a.txt", 3);
    make_file(root_ + "/docs/b.log", 5);
    make_file(root_ + "/build/out.o", 7);
    make_file(root_ + "/src/main.cpp", 11);
    settings_ = default_settings();
    // The presets are switched off so that only the rules a test adds can exclude something. The
    // temporary preset matters most, since the whole tree lies in the temporary folder.
    settings_.skip_build_folders = false;
    settings_.preset_temporary = false;
    settings_.preset_application = false;
    settings_.preset_system = false;
    settings_.all_fixed_drives = false;
    settings_.folders = {root_};
    // The index folder lies beside the tree and not in it, so saving does not change what a fresh
    // scan finds.
    settings_.index_folder = dir_.path() + "/db";
    path_ = index_file_path(settings_);
  }

  static ExclusionMatcher matcher(const Settings& s) { return build_exclusion_matcher(s); }

  // A saved index as the indexing job leaves it: index.bin, index.key,
  // index.sources covering `covered`, and the snapshot of `built_with`.
  void save_index(const Settings& built_with, std::vector<std::string> covered, bool snapshot = true) {
    SharedIndex index = scan_tree(root_, matcher(built_with));
    {
      // A failed ASSERT leaves only save_index(), not the test that called it; the test is marked
      // as failed but goes on.
      auto r = index->read();
      ASSERT_TRUE(save_index_file(*r, path_, nullptr).has_value());
    }
    ASSERT_TRUE(write_index_key(path_, index_key_text(built_with)).has_value());
    // The sources are stored together with the key text and are read back with it, so both files
    // must be written for the same settings.
    ASSERT_TRUE(write_sources_file(path_, index_key_text(built_with), covered).has_value());
    if (snapshot) {
      ASSERT_TRUE(save_exclusions_snapshot(path_, built_with).has_value());
    }
  }

  SavedIndexLoaderJob job(const Settings& s) {
    SavedIndexLoaderJob j;
    j.settings = clone_settings(s);
    j.progress = new_index_progress();
    // The callbacks write to got_ without a lock. That holds because the loader runs on the test's
    // own thread, or is waited for before got_ is read.
    j.send_result = [this](LoaderResult r) { got_.results.push_back(std::move(r)); };
    j.send_notice = [this](std::string n) { got_.notices.push_back(std::move(n)); };
    j.request_repaint = [this] { ++got_.repaints; };
    j.mount_points = [] { return std::vector<std::string>{"/", "/mnt/disk"}; };
    // Lists the real disk but counts the calls, so a test can tell a result reached from memory
    // from one that needed a listing.
    j.lister = lister_.fn();
    return j;
  }

  const LoaderResult& only_result() {
    // One run gives one result and one repaint, with or without a store. A test that runs the
    // loader twice must therefore reset got_ in between.
    EXPECT_EQ(got_.results.size(), 1u);
    EXPECT_EQ(got_.repaints, 1);
    return got_.results.back();
  }

  std::set<testing::Row> rows_of(const LoaderResult& r) {
    EXPECT_TRUE(r.store.has_value());
    if (!r.store) return {};
    return live_rows(*r.store);
  }

  // Loads index.bin again from disk, to show that a change was saved and not just made in the
  // store that was delivered.
  std::set<testing::Row> rows_on_disk() {
    auto loaded = load_index_file(path_, nullptr);
    EXPECT_TRUE(loaded.has_value());
    if (!loaded) return {};
    return live_rows(*loaded);
  }

  std::vector<std::string> files_in_db() {
    std::vector<std::string> names;
    // Before the first save the folder does not exist, and iterating over it would throw; no
    // folder counts as no files.
    if (!fs::exists(dir_.path() + "/db")) return names;
    for (const auto& e : fs::directory_iterator(dir_.path() + "/db")) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so two lists can be compared only once sorted.
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir_;
  std::string root_;
  Settings settings_;
  std::string path_;
  Received got_;
  testing::CountingLister lister_;
};

TEST_F(Loader, SameKeyAndRulesLoadsWithoutRewritingTheIndex) {
  save_index(settings_, {root_});
  const auto identity = index_file_identity(path_);
  const auto key_inode = inode_of(index_key_path(path_));
  const auto sources_inode = inode_of(index_sources_path(path_));
  const auto snapshot_inode = inode_of(exclusions_snapshot_path(path_));

  auto j = job(settings_);
  // The job is moved into the loader, so the shared progress is copied out first for the check
  // afterwards.
  auto progress = j.progress;
  saved_index_loader_thread(std::move(j));

  const LoaderResult& r = only_result();
  EXPECT_EQ(rows_of(r), live_rows(scan_tree(root_, matcher(settings_))));
  EXPECT_EQ(r.mounts, (std::vector<std::string>{"/", "/mnt/disk"}));
  EXPECT_FALSE(r.sources_changed);
  EXPECT_TRUE(got_.notices.empty());
  EXPECT_TRUE(progress->finished.load());
  EXPECT_EQ(index_file_identity(path_), identity) << "index.bin is not rewritten";
  EXPECT_EQ(inode_of(index_key_path(path_)), key_inode);
  EXPECT_EQ(inode_of(index_sources_path(path_)), sources_inode);
  EXPECT_NE(inode_of(exclusions_snapshot_path(path_)), snapshot_inode) << "the snapshot is written again";
  EXPECT_EQ(read_exclusions_snapshot(path_), settings_);
  EXPECT_EQ(lister_.calls->load(), 0);
}

TEST_F(Loader, OtherSourcesGiveNoStoreAndWriteNothing) {
  save_index(settings_, {root_});
  const auto before = files_in_db();
  Settings other = clone_settings(settings_);
  // The sources are part of the key, so the saved index belongs to other settings. It stays
  // untouched, as the file list before and after shows.
  other.folders = {root_ + "/docs"};
  saved_index_loader_thread(job(other));
  const LoaderResult& r = only_result();
  EXPECT_FALSE(r.store.has_value());
  EXPECT_TRUE(got_.notices.empty());
  EXPECT_EQ(files_in_db(), before);
}

TEST_F(Loader, MissingOrDamagedIndexGivesNoStoreSilently) {
  // The first run meets no index folder at all; the second meets a file whose content is no index.
  // Neither is worth a notice.
  saved_index_loader_thread(job(settings_));
  EXPECT_FALSE(only_result().store.has_value());
  EXPECT_TRUE(files_in_db().empty()) << "nothing is written";

  got_ = {};
  save_index(settings_, {root_});
  { std::ofstream(path_, std::ios::binary | std::ios::trunc) << "IFX9 not an index"; }
  saved_index_loader_thread(job(settings_));
  EXPECT_FALSE(only_result().store.has_value());
  EXPECT_TRUE(got_.notices.empty());
}

TEST_F(Loader, WhatIsNoRegularFileBesideTheIndexNeverHoldsItUp) {
  // A FIFO in place of any of the files would hang a blocking open for good
  // (the window would wait for the loader's answer forever), a link to
  // /dev/zero would be read until memory runs out, and a sparse snapshot of
  // 8 GiB would be read whole.
  struct Case {
    std::string file;
    const char* kind;  // "fifo", "zero", "sparse"
    bool store;        // whether the index is still delivered
  };
  // index.bin and index.key are needed to deliver a store, so spoiling either gives none. The
  // sources and the snapshot are extras, and the index still loads without them.
  const Case cases[] = {
      {path_, "fifo", false},
      {path_, "zero", false},
      {index_key_path(path_), "fifo", false},
      {index_sources_path(path_), "fifo", true},
      {exclusions_snapshot_path(path_), "fifo", true},
      {exclusions_snapshot_path(path_), "sparse", true},
  };
  for (const Case& c : cases) {
    // Saved anew for each case, because the case before removed the file it had replaced.
    save_index(settings_, {root_});
    fs::remove(c.file);
    if (std::string_view(c.kind) == "fifo") {
      ASSERT_EQ(mkfifo(c.file.c_str(), 0600), 0);
    } else if (std::string_view(c.kind) == "zero") {
      fs::create_symlink("/dev/zero", c.file);
    } else {
      std::ofstream(c.file).close();
      // 8 << 30 is 8589934592 bytes, too much for a 32-bit int, hence the wide type. Resizing only
      // sets the length and writes no data.
      fs::resize_file(c.file, std::uintmax_t{8} << 30);
    }
    got_ = {};
    // Runs on another thread so that the test can give up waiting; a hang on the test's own thread
    // could not be noticed.
    auto done = std::async(std::launch::async, [&] { saved_index_loader_thread(job(settings_)); });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Release a hung open so that the test fails rather than hangs.
      const int fd = ::open(c.file.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      ADD_FAILURE() << c.file << " (" << c.kind << ") held the loader up";
    }
    // Waits for the thread to end, which must come before got_ is read, and passes on an exception
    // thrown in it.
    done.get();
    EXPECT_EQ(only_result().store.has_value(), c.store) << c.file << " (" << c.kind << ")";
    std::error_code ec;
    fs::remove(c.file, ec);
  }
}

TEST_F(Loader, IndexWithoutKeyFileLoadsOnlyForTheDefaultKey) {
  // Settings whose key is the default settings' key (the sources are every
  // drive, none skipped, no extra folder).
  Settings like_default = clone_settings(settings_);
  like_default.all_fixed_drives = true;
  like_default.folders = {};
  ASSERT_EQ(index_key_text(like_default), index_key_text(default_settings()));
  save_index(like_default, {root_});
  // With no key file, the index is taken to have been built under the default key. That equals the
  // key of like_default, so it loads.
  fs::remove(index_key_path(path_));

  auto j = job(like_default);
  j.mount_points = [] { return std::vector<std::string>{}; };
  saved_index_loader_thread(std::move(j));
  EXPECT_TRUE(only_result().store.has_value());

  got_ = {};
  // Ensures that there is no key file for the second run, whatever the first one wrote; removing a
  // missing file is no error.
  fs::remove(index_key_path(path_));
  saved_index_loader_thread(job(settings_));
  EXPECT_FALSE(only_result().store.has_value()) << "other sources than the defaults";
}

TEST_F(Loader, NewFolderRuleIsAppliedAtLoadAndSaved) {
  save_index(settings_, {root_});
  Settings now = clone_settings(settings_);
  // Matches the folder "build" by name, so the folder and out.o in it must go. Removing entries
  // needs only what the index already knows.
  now.exclude_folders = {"build"};
  saved_index_loader_thread(job(now));
  const LoaderResult& r = only_result();
  const auto want = live_rows(scan_tree(root_, matcher(now)));
  EXPECT_EQ(rows_of(r), want);
  EXPECT_EQ(lister_.calls->load(), 0) << "no folder is listed from disk";
  EXPECT_TRUE(got_.notices.empty());
  EXPECT_EQ(rows_on_disk(), want) << "index.bin is saved";
  EXPECT_EQ(read_index_key(path_), index_key_text(now));
  EXPECT_EQ(read_sources_file(path_, index_key_text(now)), std::vector<std::string>{root_})
      << "index.sources describes the new index.bin";
  EXPECT_EQ(read_exclusions_snapshot(path_), now);
  EXPECT_FALSE(r.sources_changed);
}

TEST_F(Loader, RemovedPathRuleListsItsFolderAgain) {
  Settings old = clone_settings(settings_);
  // The rule names one exact path, written in hex after the prefix, so docs and its two files are
  // missing from the saved index.
  old.exclude_folders = {std::string(kLiteralPathPrefix) + hex_encode(root_ + "/docs")};
  save_index(old, {root_});
  saved_index_loader_thread(job(settings_));
  const auto want = live_rows(scan_tree(root_, matcher(settings_)));
  EXPECT_EQ(rows_of(only_result()), want);
  // Only docs could hold something the dropped rule had hidden, and it has no folders inside, so
  // one listing is enough.
  EXPECT_EQ(lister_.calls->load(), 1);
  EXPECT_EQ(rows_on_disk(), want);
}

TEST_F(Loader, FolderListedAgainKeepsNamesThatReadTheSameOnePerFile) {
  // Two names that differ only in bytes that are not UTF-8 read the same;
  // listing their folder again must match them one to one, not add one.
  make_file(root_ + "/docs/twin\xfe", 1);
  // The sizes 1 and 2 differ on purpose: where the two paths read the same, the size still keeps
  // them apart as rows.
  make_file(root_ + "/docs/twin\xff", 2);
  Settings old = clone_settings(settings_);
  // A rule for a single file this time. Dropping it means listing the folder that holds the file,
  // where the twins are already indexed.
  old.exclude_files = std::string(kLiteralPathPrefix) + hex_encode(root_ + "/docs/b.log");
  save_index(old, {root_});
  saved_index_loader_thread(job(settings_));
  const LoaderResult& r = only_result();
  EXPECT_EQ(lister_.calls->load(), 1) << "docs is listed again";
  ASSERT_TRUE(r.store.has_value());
  SharedIndex fresh = scan_tree(root_, matcher(settings_));
  // The count is needed beside the rows: live_rows() is a set, so a second entry with the same
  // path, size and time would vanish in it.
  EXPECT_EQ(r.store->live_count(), fresh->read()->live_count());
  EXPECT_EQ(rows_of(r), live_rows(fresh));
}

TEST_F(Loader, WithoutSnapshotOnlyRemovesWhatTheRulesExclude) {
  Settings old = clone_settings(settings_);
  old.exclude_folders = {std::string(kLiteralPathPrefix) + hex_encode(root_ + "/docs")};
  save_index(old, {root_}, /*snapshot=*/false);
  Settings now = clone_settings(settings_);
  now.exclude_files = "*.cpp";
  saved_index_loader_thread(job(now));
  const auto rows = rows_of(only_result());
  EXPECT_EQ(lister_.calls->load(), 0) << "nothing is listed, however the rules changed";
  // Without a snapshot the loader cannot know that the rule for docs was dropped. So docs stays
  // missing while main.cpp goes, which is what a scan under both rules gives.
  Settings both = clone_settings(old);
  both.exclude_files = "*.cpp";
  EXPECT_EQ(rows, live_rows(scan_tree(root_, matcher(both))));
  // From now on there is a snapshot, so later rule changes can be compared with it.
  EXPECT_EQ(read_exclusions_snapshot(path_), now);
}

TEST_F(Loader, OldKeyFormReconcilesFromTheLegacyRules) {
  // An index from before the presets: built with the custom rules alone (and
  // the old developer folders, switched off here); the presets now apply.
  make_file(root_ + "/web/node_modules/m.js", 2);
  Settings now = clone_settings(settings_);
  now.skip_build_folders = true;
  now.legacy_exclusion_fingerprint = "v1|false|";
  save_index(settings_, {root_}, /*snapshot=*/false);
  const std::string v1 = "v1|false|false||" + to_lower(root_) + "|false|x";
  // Checks the premise first: if the old key were not accepted for these settings, no store would
  // load and the test would fail for another reason.
  ASSERT_TRUE(index_key_matches(now, v1));
  // Replaces the current key that save_index() wrote; without this the old form would never be
  // met.
  ASSERT_TRUE(write_index_key(path_, v1).has_value());
  saved_index_loader_thread(job(now));
  const auto want = live_rows(scan_tree(root_, matcher(now)));
  EXPECT_EQ(rows_of(only_result()), want);
  EXPECT_EQ(read_index_key(path_), index_key_text(now)) << "saved under the current key";
  EXPECT_EQ(rows_on_disk(), want);
}

TEST_F(Loader, SourcesRecordedWithoutANewSourceAskForARebuild) {
  const std::string data = dir_.path() + "/data";
  make_file(data + "/d.txt", 1);
  save_index(settings_, {root_});
  Settings now = clone_settings(settings_);
  now.folders = {root_, data};
  // The key differs too, so this store would not load; what counts here is the
  // flag computed from index.sources for the current key.
  ASSERT_TRUE(write_index_key(path_, index_key_text(now)).has_value());
  // Only root_ is recorded as covered while the settings also name data, so the index is short of
  // one source.
  ASSERT_TRUE(write_sources_file(path_, index_key_text(now), std::vector<std::string>{root_}).has_value());
  saved_index_loader_thread(job(now));
  EXPECT_TRUE(only_result().sources_changed);
}

TEST_F(Loader, StoppedReconciliationIsReportedAndNothingSaved) {
  Settings old = clone_settings(settings_);
  // Dropping this rule calls for a listing of docs, so there is real work for the stop to
  // interrupt.
  old.exclude_folders = {std::string(kLiteralPathPrefix) + hex_encode(root_ + "/docs")};
  save_index(old, {root_});
  const auto identity = index_file_identity(path_);
  auto j = job(settings_);
  j.progress->end_scan.store(true);  // the window's "Stop indexing" (or the exit path)
  saved_index_loader_thread(std::move(j));
  const LoaderResult& r = only_result();
  EXPECT_TRUE(r.store.has_value()) << "the index in memory is delivered all the same";
  ASSERT_EQ(got_.notices.size(), 1u);
  EXPECT_TRUE(got_.notices[0].starts_with("Could not update exclusions: Indexing stopped | ")) << got_.notices[0];
  EXPECT_EQ(index_file_identity(path_), identity);
  // Had the new rules been recorded, the next start would see no difference and docs would stay
  // missing.
  EXPECT_EQ(read_exclusions_snapshot(path_), old) << "the next start reconciles from the old snapshot";
}

TEST_F(Loader, FailedSaveIsOneNoticeAndTheStoreIsDelivered) {
  save_index(settings_, {root_});
  Settings now = clone_settings(settings_);
  now.exclude_folders = {"build"};
  // A folder in the way of the key's temporary makes writing index.key fail.
  fs::create_directories(path_.substr(0, path_.size() - 3) + "key.pending/x");
  saved_index_loader_thread(job(now));
  const LoaderResult& r = only_result();
  EXPECT_EQ(rows_of(r), live_rows(scan_tree(root_, matcher(now))));
  ASSERT_EQ(got_.notices.size(), 1u);
  EXPECT_TRUE(got_.notices[0].starts_with("Could not update exclusions: ")) << got_.notices[0];
  // The old snapshot stays, so the next load still finds the rule for "build" to be new and tries
  // again.
  EXPECT_EQ(read_exclusions_snapshot(path_), settings_) << "the snapshot after a failure is not written";
}

TEST_F(Loader, HandsOnTheCheckHistoryForTheCurrentKey) {
  save_index(settings_, {root_});
  auto j = job(settings_);
  std::string asked_path, asked_key;
  j.load_check_history = [&](const std::string& p, std::string_view k) {
    asked_path = p;
    asked_key = k;
    // The numbers mean nothing to the loader here; they only have to arrive unchanged in the
    // result.
    return CheckHistory{{root_, CheckTimes{100, 50}}};
  };
  saved_index_loader_thread(std::move(j));
  EXPECT_EQ(only_result().check_history, (CheckHistory{{root_, CheckTimes{100, 50}}}));
  EXPECT_EQ(asked_path, path_);
  EXPECT_EQ(asked_key, index_key_text(settings_));
}

TEST_F(Loader, DemoReadsAndWritesNothing) {
  save_index(settings_, {root_});
  // An ordinary load would write the snapshot again, so its absence afterwards shows that the demo
  // wrote nothing.
  fs::remove(exclusions_snapshot_path(path_));
  const auto before = files_in_db();
  auto j = job(settings_);
  j.demo = true;
  j.build_demo_index = [] {
    IndexStore s;
    s.insert_entry_next("/demo", kNoEntry, true, 0, 0);
    return s;
  };
  // Must not be called, so a call is itself the failure.
  j.load_check_history = [](const std::string&, std::string_view) {
    ADD_FAILURE() << "no history in demo mode";
    return CheckHistory{};
  };
  auto progress = j.progress;
  saved_index_loader_thread(std::move(j));
  const LoaderResult& r = only_result();
  ASSERT_TRUE(r.store.has_value());
  EXPECT_EQ(r.store->live_count(), 1u);
  // The job's mount_points would give two paths; an empty list shows that the demo does not pass
  // them on.
  EXPECT_TRUE(r.mounts.empty());
  EXPECT_FALSE(r.sources_changed);
  EXPECT_TRUE(progress->finished.load());
  EXPECT_EQ(files_in_db(), before);
}

}  // namespace
}  // namespace nv
