// apply_folder_diffs: removals first and once, updates and inserts diff by
// diff, skipped subtrees, counts, and no second entry for a name that is
// already there.
#include <gtest/gtest.h>

#include "core/scan/folder_diff.h"
#include "core/scan/diff_fixtures.h"

namespace nv {
namespace {

using testing::DiffIndex;
using testing::file_entry;
using testing::folder_entry;
using Set = std::multiset<std::string>;

TEST(ApplyFolderDiffs, EmptyBatchChangesNothing) {
  DiffIndex ix;
  ix.add("/r/a");
  const Set before = ix.live();
  EXPECT_EQ(apply_folder_diffs(ix.store, {}), 0u);
  EXPECT_EQ(apply_folder_diffs(ix.store, {FolderDiff{}}), 0u);
  EXPECT_EQ(ix.live(), before);
  EXPECT_EQ(ix.store.entry_total(), 2u);
}

TEST(ApplyFolderDiffs, RemovalsAreCountedOnceAndOnlyWhenLive) {
  DiffIndex ix;
  const EntryId a = ix.add("/r/a/");
  ix.add("/r/a/x");
  const EntryId b = ix.add("/r/b");
  const EntryId gone = ix.add("/r/gone");
  ix.store.remove_entries(std::vector<EntryId>{gone});

  FolderDiff d1, d2;
  d1.removed = {a, b, a};
  d2.removed = {b, gone};
  std::vector<FolderDiff> batch;
  batch.push_back(d1);
  batch.push_back(d2);
  // a and b once each; the child x goes with a but is not counted; gone was
  // removed before.
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(batch)), 2u);
  EXPECT_EQ(ix.live(), (Set{"/r/"}));
  EXPECT_EQ(ix.store.removed_count(), 4u);
}

TEST(ApplyFolderDiffs, UpdatesOfRemovedEntriesAreSkipped) {
  DiffIndex ix;
  const EntryId a = ix.add("/r/a", 5, 100);
  const EntryId b = ix.add("/r/b", 5, 100);
  const EntryId sub = ix.add("/r/s/");
  const EntryId inner = ix.add("/r/s/i", 5, 100);
  FolderDiff removing, updating;
  removing.removed = {a, sub};
  updating.updates = {{a, 9, 900}, {b, 7, 700}, {inner, 9, 900}};
  std::vector<FolderDiff> batch;
  batch.push_back(updating);  // removals run first whatever the order
  batch.push_back(removing);
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(batch)), 3u);  // a, s removed; b updated
  EXPECT_EQ(std::uint64_t{ix.store.record(b).size}, 7u);
  EXPECT_EQ(std::int64_t{ix.store.record(b).mtime}, 700);
  EXPECT_EQ(std::uint64_t{ix.store.record(inner).size}, 5u);
}

TEST(ApplyFolderDiffs, NewEntriesBelowARemovedParentAreSkippedWithTheirSubtree) {
  DiffIndex ix;
  const EntryId s = ix.add("/r/s/");
  FolderDiff d;
  d.removed = {s};
  d.new_entries = {
      folder_entry("n", ParentRef::existing(s)),       // 0: parent removed
      file_entry("deep", ParentRef::pending(0)),       // 1: below a skipped entry
      folder_entry("m", ParentRef::existing(ix.root_id)),  // 2
      file_entry("ok", ParentRef::pending(2)),         // 3
  };
  std::vector<std::vector<EntryId>> placed;
  std::vector<FolderDiff> batch{d};
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(batch), placed), 3u);  // s removed, m and ok inserted
  EXPECT_EQ(ix.live(), (Set{"/r/", "/r/m/", "/r/m/ok"}));
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0][0], kNoEntry);
  EXPECT_EQ(placed[0][1], kNoEntry);
  EXPECT_NE(placed[0][2], kNoEntry);
  EXPECT_EQ(EntryId{ix.store.record(placed[0][3]).parent}, placed[0][2]);
}

TEST(ApplyFolderDiffs, InsertsAppendWithTheirValuesAndArchiveFolderCounts) {
  DiffIndex ix;
  const EntryId zip = ix.add("/r/a.zip", 10, 100);
  const std::uint64_t folders = ix.store.folder_count();
  FolderDiff d;
  d.new_entries = {
      PendingEntry{"docs", 0, kMissingTime, 1, ParentRef::existing(zip), 1},
      PendingEntry{"a.txt", 3, 42, 0, ParentRef::pending(0), 1},
      PendingEntry{"plain", 0, 7, 1, ParentRef::existing(ix.root_id), 0},
  };
  const std::uint64_t first = ix.store.entry_total();
  std::vector<FolderDiff> batch{d};
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(batch)), 3u);
  EXPECT_EQ(ix.store.entry_total(), first + 3);
  const EntryRecord& txt = ix.store.record(static_cast<EntryId>(first + 1));
  EXPECT_EQ(std::uint64_t{txt.size}, 3u);
  EXPECT_EQ(std::int64_t{txt.mtime}, 42);
  EXPECT_EQ(ix.store.archive_folder_count(), 1u);
  EXPECT_EQ(ix.store.folder_count(), folders + 1);
  EXPECT_EQ(ix.live(), (Set{"/r/", "/r/a.zip", "/r/a.zip/docs/", "/r/a.zip/docs/a.txt", "/r/plain/"}));
}

TEST(ApplyFolderDiffs, NameThatDoesNotFitThePoolsIsInsertedWithoutName) {
  // One pool of 64 bytes: the root's name fits, a 100-byte name does not.
  DiffIndex ix("/r", PoolLimits{64, 1});
  FolderDiff d;
  d.new_entries = {folder_entry(std::string(100, 'n'), ParentRef::existing(ix.root_id)),
                   file_entry("x", ParentRef::pending(0))};
  std::vector<std::vector<EntryId>> placed;
  std::vector<FolderDiff> batch{d};
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(batch), placed), 2u);
  EXPECT_EQ(ix.store.name(placed[0][0]), "");
  EXPECT_TRUE(ix.store.record(placed[0][0]).folder());
  EXPECT_EQ(EntryId{ix.store.record(placed[0][1]).parent}, placed[0][0]);
}

TEST(ApplyFolderDiffs, NeverAddsASecondEntryForANameAlreadyThere) {
  DiffIndex ix;
  const EntryId old_dir = ix.add("/r/d/");
  ix.add("/r/d/kept");
  const EntryId old_file = ix.add("/r/f");

  FolderDiff d;
  d.new_entries = {
      folder_entry("d", ParentRef::existing(ix.root_id)),  // 0: merges into the old d
      file_entry("kept", ParentRef::pending(0)),           // 1: already in d
      file_entry("new", ParentRef::pending(0)),            // 2: goes into the old d
      file_entry("f", ParentRef::existing(ix.root_id)),    // 3: already there
      folder_entry("f", ParentRef::existing(ix.root_id)),  // 4: same name, other kind: inserted
  };
  std::vector<std::vector<EntryId>> placed;
  std::vector<FolderDiff> batch{d};
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(batch), placed), 2u);
  EXPECT_EQ(placed[0][0], old_dir);
  EXPECT_EQ(EntryId{ix.store.record(placed[0][2]).parent}, old_dir);
  EXPECT_EQ(placed[0][3], old_file);
  EXPECT_EQ(ix.live(), (Set{"/r/", "/r/d/", "/r/d/kept", "/r/d/new", "/r/f", "/r/f/"}));
}

TEST(ApplyFolderDiffs, SiblingsTheProducerComparedWithAreNotTakenForDoubles) {
  // The producer matched "t" (twice on disk, one text) against the one child
  // it saw and found a second: that one is new. A "t" that came in after it
  // read the index (another producer's) is a double of it all the same.
  const std::string t = "t\xEF\xBF\xBD";
  DiffIndex ix;
  ix.add("/r/" + t);
  FolderDiff d;
  d.compared_until = ix.store.entry_total();
  d.new_entries = {file_entry(t, ParentRef::existing(ix.root_id))};
  std::vector<FolderDiff> batch{d};
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(batch)), 1u);
  EXPECT_EQ(ix.live().count("/r/" + t), 2u);

  DiffIndex later;
  later.add("/r/" + t);
  FolderDiff stale;
  stale.compared_until = later.store.entry_total();
  const EntryId arrived = later.add("/r/u");  // after the producer read the index
  stale.new_entries = {file_entry("u", ParentRef::existing(later.root_id))};
  std::vector<std::vector<EntryId>> placed;
  std::vector<FolderDiff> again{stale};
  EXPECT_EQ(apply_folder_diffs(later.store, std::move(again), placed), 0u);
  EXPECT_EQ(placed[0][0], arrived);
}

TEST(ApplyFolderDiffs, TwoDiffsAddingOneNameAddItOnce) {
  // The same folder listed twice in one batch, or two producers that found
  // the same new file.
  DiffIndex ix;
  FolderDiff d;
  d.new_entries = {folder_entry("n", ParentRef::existing(ix.root_id)), file_entry("x", ParentRef::pending(0))};
  std::vector<FolderDiff> batch{d, d};
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(batch)), 2u);
  EXPECT_EQ(ix.live(), (Set{"/r/", "/r/n/", "/r/n/x"}));
  std::vector<FolderDiff> again{d};
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(again)), 0u);
  EXPECT_EQ(ix.live(), (Set{"/r/", "/r/n/", "/r/n/x"}));
}

TEST(ApplyFolderDiffs, NamesSharedWithinOneDiffAreAllInserted) {
  // Two names on disk that became one text: one listing, two real files.
  DiffIndex ix;
  FolderDiff d;
  d.new_entries = {file_entry("a\xEF\xBF\xBD", ParentRef::existing(ix.root_id)),
                   file_entry("a\xEF\xBF\xBD", ParentRef::existing(ix.root_id))};
  std::vector<FolderDiff> batch{d};
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(batch)), 2u);
  EXPECT_EQ(ix.live().count("/r/a\xEF\xBF\xBD"), 2u);
}

TEST(ApplyFolderDiffs, RemovedThenAddedUnderTheSameNameGetsANewId) {
  // A case-only rename listed as remove + add, and a file that became a folder.
  DiffIndex ix;
  const EntryId report = ix.add("/r/report.txt");
  FolderDiff d;
  d.removed = {report};
  d.new_entries = {file_entry("report.txt", ParentRef::existing(ix.root_id), 9, 900)};
  std::vector<std::vector<EntryId>> placed;
  std::vector<FolderDiff> batch{d};
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(batch), placed), 2u);
  EXPECT_NE(placed[0][0], report);
  EXPECT_EQ(ix.live(), (Set{"/r/", "/r/report.txt"}));
}

TEST(ApplyFolderDiffs, StaleIdsAreHarmless) {
  DiffIndex ix;
  FolderDiff d;
  d.removed = {12345};
  d.updates = {{777, 1, 1}};
  d.new_entries = {file_entry("x", ParentRef::existing(999)), file_entry("y", ParentRef::pending(5))};
  std::vector<FolderDiff> batch{d};
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(batch)), 0u);
  EXPECT_EQ(ix.live(), (Set{"/r/"}));
}

}  // namespace
}  // namespace nv
