// merge_server_listing: a finished server listing against the indexed tree,
// then applied, as the server listing does it.
#include <gtest/gtest.h>

#include "core/scan/server_merge.h"
#include "core/scan/diff_fixtures.h"

namespace nv {
namespace {

using testing::DiffIndex;
using Set = std::multiset<std::string>;

// parent is the position of the containing folder's row in the same list, or -1 for the server
// folder that was listed. The defaults give size 1 and time 100.
ListedServerItem file_row(std::string name, std::int64_t parent, std::uint64_t size = 1, std::int64_t mtime = 100) {
  return ListedServerItem{std::move(name), size, mtime, 0, 0, parent, 0};
}
// listed tells whether the folder's own content could be read. When it is false, missing rows
// below it do not mean that the children are gone.
ListedServerItem dir_row(std::string name, std::int64_t parent, bool listed = true, std::int64_t mtime = 200) {
  return ListedServerItem{std::move(name), 0, mtime, 1, 1, parent, static_cast<std::uint8_t>(listed)};
}

// Merges and applies; gives the change count.
std::uint64_t merge(DiffIndex& ix, const std::vector<ListedServerItem>& rows, bool root_listed = true) {
  // Only works out the difference; the store changes when apply_folder_diffs runs. That is why
  // tests can look at a diff first and then call merge on the same index.
  FolderDiff d = merge_server_listing(ix.store, ix.root_id, rows, root_listed);
  std::vector<FolderDiff> batch;
  if (!d.empty()) batch.push_back(std::move(d));
  return apply_folder_diffs(ix.store, std::move(batch));
}

TEST(MergeServerListing, UnchangedListingGivesAnEmptyDiff) {
  DiffIndex ix("sftp://u@h/srv");
  ix.add("sftp://u@h/srv/a", 5, 50);
  ix.add("sftp://u@h/srv/d/", 0, 60);
  ix.add("sftp://u@h/srv/d/x", 1, 100);
  // x has parent 1, the row of d. Its default size 1 and time 100 equal the indexed values, so
  // nothing differs.
  const std::vector<ListedServerItem> rows = {file_row("a", -1, 5, 50), dir_row("d", -1, true, 60),
                                              file_row("x", 1)};
  EXPECT_TRUE(merge_server_listing(ix.store, ix.root_id, rows, true).empty());
}

TEST(MergeServerListing, NewRowsBringTheirSubtreeAsAPendingChain) {
  DiffIndex ix("ftp://h/");
  const std::vector<ListedServerItem> rows = {dir_row("a", -1), dir_row("b", 0), file_row("c", 1),
                                              file_row("top", -1)};
  const FolderDiff d = merge_server_listing(ix.store, ix.root_id, rows, true);
  ASSERT_EQ(d.new_entries.size(), 4u);
  EXPECT_EQ(d.new_entries[0].name, "a");
  EXPECT_EQ(d.new_entries[0].parent, ParentRef::existing(ix.root_id));
  EXPECT_EQ(d.new_entries[1].name, "b");
  // A new entry has no id yet, so its children point to its position in new_entries. Here b points
  // to 0, which is a, and c points to 1, which is b.
  EXPECT_EQ(d.new_entries[1].parent, ParentRef::pending(0));
  EXPECT_EQ(d.new_entries[2].name, "c");
  EXPECT_EQ(d.new_entries[2].parent, ParentRef::pending(1));
  EXPECT_EQ(d.new_entries[3].name, "top");
  for (const auto& e : d.new_entries) EXPECT_EQ(e.in_archive, 0);
  EXPECT_EQ(merge(ix, rows), 4u);
  // live() writes folders with a trailing slash, and this root already ends in one, hence the
  // double slash.
  EXPECT_EQ(ix.live(), (Set{"ftp://h//", "ftp://h/a/", "ftp://h/a/b/", "ftp://h/a/b/c", "ftp://h/top"}));
}

TEST(MergeServerListing, ChangedSizesAndTimesAreUpdates) {
  DiffIndex ix;
  const EntryId a = ix.add("/r/a", 5, 50);
  const EntryId d = ix.add("/r/d/", 0, 60);
  const FolderDiff diff =
      merge_server_listing(ix.store, ix.root_id, std::vector{file_row("a", -1, 6, 50), dir_row("d", -1, true, 61)}, true);
  // a keeps its time and gets size 6; d keeps size 0 and gets time 61. Both ids stay.
  EXPECT_EQ(diff.updates, (std::vector<SizeTimeUpdate>{{a, 6, 50}, {d, 0, 61}}));
  EXPECT_TRUE(diff.new_entries.empty());
  EXPECT_TRUE(diff.removed.empty());
}

TEST(MergeServerListing, FileThatBecameAFolderGetsANewEntry) {
  DiffIndex ix;
  const EntryId was_file = ix.add("/r/x", 5, 50);
  const EntryId was_dir = ix.add("/r/y/");
  ix.add("/r/y/inner");
  const std::vector<ListedServerItem> rows = {dir_row("x", -1), file_row("in", 0), file_row("y", -1)};
  const FolderDiff d = merge_server_listing(ix.store, ix.root_id, rows, true);
  // Only the folder y is named, not inner: removing a folder takes its subtree along.
  EXPECT_EQ(std::set<EntryId>(d.removed.begin(), d.removed.end()), (std::set<EntryId>{was_file, was_dir}));
  EXPECT_EQ(merge(ix, rows), 5u);  // two removed, x/, x/in and y inserted
  EXPECT_EQ(ix.live(), (Set{"/r/", "/r/x/", "/r/x/in", "/r/y"}));
}

TEST(MergeServerListing, AFolderWhoseListingFailedKeepsItsChildren) {
  DiffIndex ix;
  ix.add("/r/ok/old");
  ix.add("/r/failed/kept1");
  ix.add("/r/failed/kept2");
  ix.add("/r/gone");
  // failed was not listed: its children stay although no row names them;
  // ok was listed without old, and gone is no longer on the server.
  const std::vector<ListedServerItem> rows = {dir_row("ok", -1, true), dir_row("failed", -1, false)};
  // The merge has to tell three cases apart: a child missing from a listed folder goes, a child of
  // an unlisted folder stays, and a folder without a row goes.
  merge(ix, rows);
  EXPECT_EQ(ix.live(), (Set{"/r/", "/r/failed/", "/r/failed/kept1", "/r/failed/kept2", "/r/ok/"}));
}

TEST(MergeServerListing, AServerFolderNotListedChangesNothing) {
  DiffIndex ix;
  ix.add("/r/a");
  // The same empty list has two meanings. If the listing failed, nothing is known and a stays; if
  // it succeeded, the server folder is empty and a has to go.
  EXPECT_TRUE(merge_server_listing(ix.store, ix.root_id, {}, /*root_listed=*/false).empty());
  EXPECT_FALSE(merge_server_listing(ix.store, ix.root_id, {}, /*root_listed=*/true).empty());
}

TEST(MergeServerListing, RowsWithAParentOutsideTheListAreIgnored) {
  DiffIndex ix;
  // With three rows the valid parents are -1 to 2. Neither 7 nor -5 may be taken for the server
  // folder, or the rows would turn up directly under /r.
  const std::vector<ListedServerItem> rows = {file_row("a", -1), file_row("lost", 7), file_row("neg", -5)};
  merge(ix, rows);
  EXPECT_EQ(ix.live(), (Set{"/r/", "/r/a"}));
}

TEST(MergeServerListing, DuplicateIndexedNamesAreMatchedOneToOne) {
  // Two indexed children of one name (an older fault left them): the row
  // keeps one, the other goes.
  DiffIndex ix;
  const EntryId first = ix.add("/r/a", 1, 100);
  // Inserted directly into the store, to get a second entry with the same parent, name, size and
  // time.
  ix.store.insert_entry_next("a", ix.root_id, false, 1, 100);
  const FolderDiff d = merge_server_listing(ix.store, ix.root_id, std::vector{file_row("a", -1)}, true);
  ASSERT_EQ(d.removed.size(), 1u);
  // The entry with the lower id is kept.
  EXPECT_NE(d.removed[0], first);
}

TEST(MergeServerListing, RemovedRootGivesNothing) {
  DiffIndex ix;
  ix.store.remove_entries(std::vector<EntryId>{ix.root_id});
  // Without this rule the row would be inserted below an entry that is no longer live.
  EXPECT_TRUE(merge_server_listing(ix.store, ix.root_id, std::vector{file_row("a", -1)}, true).empty());
}

}  // namespace
}  // namespace nv
