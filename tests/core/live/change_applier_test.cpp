// The change applier on real temporary trees: a scanned index, changes made on
// disk, the changed folders handed over, and the index compared with what it
// should hold (often a fresh scan of the same tree).
#include "core/live/change_applier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/jobs/relist_fixture.h"
#include "core/live/live_fixtures.h"
#include "core/rules/rule_pattern.h"
#include "core/scan/member_diff.h"
#include "core/scan/mounts.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using testing::live_paths;
using testing::live_rows;
using testing::make_folder;
using testing::scan_tree;

ExclusionMatcher no_rules() { return ExclusionMatcher{}; }

// A file of `size` bytes with a fixed time (folders on the way are made).
void make_file(const std::string& path, std::size_t size = 0, std::int64_t mtime = 1'600'000'000) {
  testing::make_file(path, size, mtime);
}

// The id of the live entry at `path`, or kNoEntry.
EntryId id_of(const SharedIndex& index, const std::string& path) {
  auto r = index->read();
  for (EntryId id = 0; id < r->entry_total(); ++id)
    if (r->record(id).live() && entry_path(*r, id) == path) return id;
  return kNoEntry;
}

// A lister over the real disk that fails (or raises stop) on chosen folders
// and counts what it lists.
struct ScriptedLister {
  std::map<std::string, IoError> failures;
  std::string stop_at;
  std::shared_ptr<IndexProgress> stop_progress;
  std::mutex mu;
  std::vector<std::string> listed;

  FolderLister fn() {
    return [this](std::string_view path, const ExclusionMatcher& m, const IndexProgress& p)
               -> Result<std::vector<ListedChild>> {
      {
        std::lock_guard lk(mu);
        listed.emplace_back(path);
      }
      if (auto it = failures.find(std::string(path)); it != failures.end()) return fail(it->second);
      if (!stop_at.empty() && path == stop_at) stop_progress->stop = true;
      return list_folder(path, m, p);
    };
  }
  int count(const std::string& path) {
    std::lock_guard lk(mu);
    return static_cast<int>(std::count(listed.begin(), listed.end(), path));
  }
};

struct Applier : ::testing::Test {
  testing::TempDir tree{"nvfind-applier"};
  std::string root = tree.path();
  std::shared_ptr<IndexProgress> progress = new_index_progress();
  ScriptedLister lister;
  ChangeSeams seams;
  SharedIndex index;

  // Folders get times of their own (see live_fixtures.h): before the scan,
  // and again for those changed since when they are handed over.
  void scan() {
    testing::set_folder_times(root, testing::kScannedFolderTime);
    index = scan_tree(root, no_rules());
  }
  Result<ChangesApplied> apply(std::vector<std::string> paths, const ExclusionMatcher& m = no_rules()) {
    testing::settle_changed_folders(root);
    seams.lister = lister.fn();
    return apply_changed_folders(index, paths, m, *progress, seams);
  }
  // The index holds what a fresh scan of the tree gives.
  void expect_like_fresh_scan() {
    EXPECT_EQ(live_rows(index), live_rows(scan_tree(root, no_rules())));
  }
};

TEST_F(Applier, BeforeAnIndexExistsEveryCallFails) {
  index = make_shared_index();
  index->write()->insert_entry_next(root, kNoEntry, true, 0, 0);  // entries, but no name order yet
  auto r = apply({root});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), kIndexNotReady);
  EXPECT_EQ(r.error().kind(), IoErrorKind::other);
}

TEST_F(Applier, ChangesInNamedFoldersMatchAFreshScan) {
  make_file(root + "/a/keep.txt", 3);
  make_file(root + "/a/gone.txt", 3);
  make_file(root + "/a/grows.txt", 3);
  make_file(root + "/b/x", 1);
  scan();
  const EntryId keep = id_of(index, root + "/a/keep.txt");
  const EntryId grows = id_of(index, root + "/a/grows.txt");

  fs::remove(root + "/a/gone.txt");
  make_file(root + "/a/grows.txt", 30, 1'700'000'000);
  make_file(root + "/a/new/deep/file", 7);  // a new subtree, walked completely
  fs::remove_all(root + "/b");
  auto r = apply({root + "/a", root});
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_GT(r->changes, 0u);
  expect_like_fresh_scan();
  // Unchanged and changed files keep their ids.
  EXPECT_EQ(id_of(index, root + "/a/keep.txt"), keep);
  EXPECT_EQ(id_of(index, root + "/a/grows.txt"), grows);
  // Nothing changed since: a second call changes nothing.
  auto again = apply({root + "/a", root});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->changes, 0u);
}

// Two folders whose names differ only in bytes that are not UTF-8 are both
// held as "caf\uFFFD". A change in one of them was listed against whichever
// the lookup met first: the other's children were replaced by its own. A
// file of a name that reads alike hid the folder from the lookup.
TEST_F(Applier, AChangeInOneOfTwoFoldersThatReadAlikeChangesThatOneOnly) {
  // The folder handed over (and changed), below each case's own folder; the
  // last is a third folder of the name that appears after the scan.
  const char* const changed[] = {"caf\xE9", "caf\xE8", "caf\xE8/sub", "caf\xE7"};
  for (std::size_t i = 0; i < std::size(changed); ++i) {
    const std::string base = root + "/" + std::to_string(i);
    make_file(base + "/caf\xE9/f", 1);
    make_file(base + "/caf\xE8/f", 2);
    make_file(base + "/caf\xE8/sub/g", 3);
    make_file(base + "/caf\xE6", 4);  // a file whose name reads alike too
  }
  scan();
  make_folder(root + "/3/caf\xE7");
  for (std::size_t i = 0; i < std::size(changed); ++i) {
    SCOPED_TRACE(lossy_utf8(changed[i]));
    const std::string base = root + "/" + std::to_string(i);
    make_file(base + "/" + changed[i] + "/f", 20, 1'700'000'000);
    make_file(base + "/" + changed[i] + "/new", 5);
    auto r = apply({base + "/" + changed[i]});
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(testing::holdings_in_index(index, base), testing::holdings_on_disk(base));
  }
}

// Of two folders that read alike, one was removed; live monitoring then
// handed over the removed one's path, which found the other's entry by its
// text, and the failed listing of that path removed the other folder too.
TEST_F(Applier, TheRemovedOneOfTwoFoldersThatReadAlikeTakesNotTheOtherWithIt) {
  make_file(root + "/caf\xE9/a/f", 1);
  make_file(root + "/caf\xE8/b", 2);
  scan();
  fs::remove_all(root + "/caf\xE9");
  ASSERT_TRUE(apply({root}));  // the pair is taken anew: one entry is left
  ASSERT_EQ(testing::holdings_in_index(index, root), testing::holdings_on_disk(root));
  for (const std::vector<std::string>& handed :
       {std::vector<std::string>{root + "/caf\xE9"}, {root + "/caf\xE9/a", root + "/caf\xE9", root}}) {
    auto r = apply(handed);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(testing::holdings_in_index(index, root), testing::holdings_on_disk(root)) << handed.size();
  }
}

TEST_F(Applier, SkippedPathsGiveZero) {
  make_file(root + "/a/f");
  make_folder(root + "/.hidden");
  scan();
  make_file(root + "/a/added");
  make_file(root + "/.hidden/x");
  ExclusionMatcher m;
  m.folder_rules.push_back(*compile_rule_pattern(root + "/.hidden"));
  // An excluded folder, a folder not in the index, a file, a path under no root.
  auto r = apply({root + "/.hidden", root + "/not-indexed", root + "/a/f", "/elsewhere"}, m);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->changes, 0u);
  EXPECT_TRUE(lister.listed.empty());
}

TEST_F(Applier, NetworkMountFolderIsNotListed) {
  make_folder(root + "/share");
  scan();
  make_file(root + "/share/new");
  const std::string share = root + "/share";
  static std::string mount_point;
  mount_point = share;
  seams.network = [] {
    auto set = std::make_shared<PathSet>();
    set->insert(mount_point);
    return NetworkMounts(set);
  };
  auto r = apply({share});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->changes, 0u);
  EXPECT_EQ(lister.count(share), 0);
}

TEST_F(Applier, AFolderNamedTwiceIsListedOnce) {
  make_file(root + "/a/f");
  scan();
  make_file(root + "/a/g");
  auto r = apply({root + "/a", root + "/a/", root + "//a"});
  ASSERT_TRUE(r);
  EXPECT_EQ(lister.count(root + "/a"), 1);
  EXPECT_EQ(lister.listed.size(), 1u);
  expect_like_fresh_scan();
}

TEST_F(Applier, CaseChangeGivesANewIdAndCaseTwinsKeepTheirs) {
  make_file(root + "/Report.txt");
  make_file(root + "/Twin");
  make_file(root + "/twin");
  scan();
  const EntryId report = id_of(index, root + "/Report.txt");
  const EntryId upper = id_of(index, root + "/Twin");
  const EntryId lower = id_of(index, root + "/twin");
  fs::rename(root + "/Report.txt", root + "/report.txt");
  ASSERT_TRUE(apply({root}));
  const EntryId renamed = id_of(index, root + "/report.txt");
  EXPECT_NE(renamed, kNoEntry);
  EXPECT_NE(renamed, report);
  EXPECT_EQ(id_of(index, root + "/Report.txt"), kNoEntry);
  for (int i = 0; i < 3; ++i) {
    auto r = apply({root});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->changes, 0u);
  }
  EXPECT_EQ(id_of(index, root + "/Twin"), upper);
  EXPECT_EQ(id_of(index, root + "/twin"), lower);
}

TEST_F(Applier, ANewNameThatReadsLikeAKnownOneComesInBesideIt) {
  // Both names read "twin" and U+FFFD; the index knew only the first, which
  // the listing matches to its first row: the second is a new entry.
  make_file(root + "/a/twin\xfe", 1);
  make_file(root + "/a/other", 1);
  scan();
  make_file(root + "/a/twin\xff", 2);
  auto r = apply({root + "/a"});
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->changes, 2u) << "the new entry and the folder's own time";
  expect_like_fresh_scan();
}

TEST_F(Applier, FileThatBecameAFolderComesInWithItsContents) {
  make_file(root + "/x", 4);
  scan();
  const EntryId old = id_of(index, root + "/x");
  fs::remove(root + "/x");
  make_file(root + "/x/inner/f", 2);
  ASSERT_TRUE(apply({root}));
  EXPECT_NE(id_of(index, root + "/x"), old);
  expect_like_fresh_scan();
}

TEST_F(Applier, DeletedFoldersAreRemovedAndADeletedRootIsUnavailable) {
  make_file(root + "/a/sub/f");
  make_file(root + "/b/f");
  scan();
  fs::remove_all(root + "/a/sub");
  fs::remove_all(root + "/b");
  // a/sub is named itself and gone; b goes by re-listing its parent.
  auto r = apply({root + "/a/sub", root});
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(live_paths(index), live_paths(scan_tree(root, no_rules())));

  fs::remove_all(root);
  auto gone = apply({root});
  ASSERT_TRUE(gone) << gone.error().message();
  EXPECT_EQ(*gone, (ChangesApplied{.changes = 0, .unavailable = 1}));
  EXPECT_NE(id_of(index, root), kNoEntry);
  fs::create_directory(root);  // for the temporary folder's clean-up
}

// One folder that cannot be listed used to cost the whole hand-over: every
// other change of the batch was dropped with it.
TEST_F(Applier, AFolderThatCannotBeListedCostsOnlyItsOwnChanges) {
  make_file(root + "/a/f");
  make_file(root + "/b/f");
  scan();
  make_file(root + "/a/new/broken/x");
  make_file(root + "/a/g");
  make_file(root + "/b/g");
  make_file(root + "/c/new");
  lister.failures.emplace(root + "/a/new/broken", IoError::other("input/output error"));
  lister.failures.emplace(root + "/b", IoError::other("input/output error"));
  auto r = apply({root + "/a", root + "/b", root});
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->unavailable, 2u);
  const auto paths = live_paths(index);
  EXPECT_TRUE(paths.contains(root + "/a/g"));
  EXPECT_TRUE(paths.contains(root + "/c/new"));
  EXPECT_FALSE(paths.contains(root + "/b/g"));  // b could not be listed: kept as it was
  EXPECT_TRUE(paths.contains(root + "/b/f"));
  // The new folder that could not be listed comes in empty, with a missing
  // time, so the check lists it again.
  ASSERT_TRUE(paths.contains(root + "/a/new/broken"));
  EXPECT_FALSE(paths.contains(root + "/a/new/broken/x"));
  EXPECT_EQ(std::int64_t{index->read()->record(id_of(index, root + "/a/new/broken")).mtime}, kMissingTime);
  lister.failures.clear();
  auto again = apply({root + "/b"});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->unavailable, 0u);
  EXPECT_TRUE(live_paths(index).contains(root + "/b/g"));
}

TEST_F(Applier, NewSubfolderClosedToUsComesInWithoutChildren) {
  make_file(root + "/a/f");
  scan();
  make_file(root + "/a/closed/x");
  lister.failures.emplace(root + "/a/closed", IoError::permission_denied("permission denied"));
  auto r = apply({root + "/a"});
  ASSERT_TRUE(r) << r.error().message();
  const auto paths = live_paths(index);
  EXPECT_TRUE(paths.contains(root + "/a/closed"));
  EXPECT_FALSE(paths.contains(root + "/a/closed/x"));
}

TEST_F(Applier, StopDuringTheListingLeavesTheIndexExactlyAsItWas) {
  make_file(root + "/a/f");
  make_file(root + "/b/f");
  scan();
  const auto before = live_rows(index);
  const std::uint64_t total = index->read()->entry_total();
  make_file(root + "/a/new");
  make_file(root + "/b/new");
  lister.stop_at = root + "/b";
  lister.stop_progress = progress;
  auto r = apply({root + "/a", root + "/b"});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is_cancelled()) << "a raised stop is a cancel, not an EINTR";
  EXPECT_EQ(live_rows(index), before);
  EXPECT_EQ(index->read()->entry_total(), total);
  EXPECT_EQ(apply_changed_folders_quietly(index, std::vector<std::string>{root}, no_rules(), *progress), 0u);
}

TEST_F(Applier, OwnDataFoldersAreNotListedIn) {
  make_file(root + "/a/f");
  scan();
  make_file(root + "/a/NelvoFind/index.bin");
  seams.own_data_folders = {to_lower(root + "/a/nelvofind")};
  ASSERT_TRUE(apply({root + "/a"}));
  EXPECT_FALSE(live_paths(index).contains(root + "/a/NelvoFind"));
}

// A compressed-file lister that reads no file: x.zip holds the members named
// by its size in bytes.
struct FakeArchives {
  std::shared_ptr<std::vector<std::string>> opened = std::make_shared<std::vector<std::string>>();
  ArchiveRelister fn() const {
    auto log = opened;
    return [log](const std::string& path, std::string_view name, ParentRef parent, std::vector<PendingEntry>& out,
                 const ExclusionMatcher& m) {
      if (!name.ends_with(".zip")) return ArchiveRelist::not_archive;
      log->push_back(path);
      if (name.starts_with("broken")) return ArchiveRelist::failed;
      const auto size = fs::file_size(path);
      struct Member {
        std::vector<std::string> components;
        std::uint64_t size;
        std::int64_t mtime;
        bool is_folder;
      };
      std::vector<Member> members{{{"docs", "v" + std::to_string(size) + ".txt"}, 1, 5, false}};
      diff_folder_listing(out, parent, path, members, m);
      return ArchiveRelist::listed;
    };
  }
};

TEST_F(Applier, AChangedCompressedFileIsListedAgainAnUnchangedOneIsNotOpened) {
  make_file(root + "/changed.zip", 10);
  make_file(root + "/same.zip", 20);
  make_file(root + "/broken.zip", 30);
  ExclusionMatcher m;
  m.index_archives = true;
  index = scan_tree(root, m);
  FakeArchives archives;
  seams.archives = archives.fn();
  // Members as a first listing left them.
  {
    std::vector<FolderDiff> diffs;
    for (const char* name : {"changed.zip", "same.zip", "broken.zip"}) {
      FolderDiff d;
      const std::string p = root + "/" + name;
      struct Member {
        std::vector<std::string> components;
        std::uint64_t size;
        std::int64_t mtime;
        bool is_folder;
      };
      std::vector<Member> members{{{"old.txt"}, 1, 1, false}};
      diff_folder_listing(d.new_entries, ParentRef::existing(id_of(index, p)), p, members, m);
      diffs.push_back(std::move(d));
    }
    auto w = index->write();
    apply_folder_diffs(*w, std::move(diffs));
  }
  make_file(root + "/changed.zip", 11, 1'700'000'000);
  make_file(root + "/broken.zip", 31, 1'700'000'000);
  auto r = apply({root}, m);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(std::set<std::string>(archives.opened->begin(), archives.opened->end()),
            (std::set<std::string>{root + "/changed.zip", root + "/broken.zip"}));
  const auto paths = live_paths(index);
  EXPECT_FALSE(paths.contains(root + "/changed.zip/old.txt"));
  EXPECT_TRUE(paths.contains(root + "/changed.zip/docs/v11.txt"));
  EXPECT_TRUE(paths.contains(root + "/same.zip/old.txt"));
  EXPECT_FALSE(paths.contains(root + "/broken.zip/old.txt"));  // unreadable: keeps no member
  EXPECT_EQ(progress->archives_failed.load(), 1u);
  // A new compressed file comes in with its members.
  make_file(root + "/sub/new.zip", 12);
  ASSERT_TRUE(apply({root}, m));
  EXPECT_TRUE(live_paths(index).contains(root + "/sub/new.zip/docs/v12.txt"));
}

}  // namespace
}  // namespace nv
