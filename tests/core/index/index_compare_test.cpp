/*
 * Checks the sorted record list used to compare two indexes, and the look-ups keyed by a hash of
 * the lower-cased path. The record list includes removed entries, whereas the hash map, the
 * missing test and the suffix count pass over them.
 */
#include "core/index/index_compare.h"

#include <gtest/gtest.h>

#include "core/index/entry_names.h"
#include "core/index/path_hash.h"

namespace nv {
namespace {

TEST(IndexCompare, RecordsSortedByPathThenFilesFirst) {
  IndexStore s;
  EntryId root = s.insert_entry_next("/r", kNoEntry, true, 0, 5);
  EntryId dir = s.insert_entry_next("b", root, true, 0, 7);
  // Same path as the folder above, so only the files-first rule can order the two records.
  s.insert_entry_next("b", root, false, 3, 9);
  EntryId gone = s.insert_entry_next("A.txt", root, false, 1, 2);
  std::vector<EntryId> ids{gone};
  s.remove_entries(ids);
  auto recs = index_records_for_compare(s);
  ASSERT_EQ(recs.size(), 4u);
  EXPECT_EQ(recs[0].path, "/r");
  EXPECT_EQ(recs[0].parent_path, "");
  EXPECT_EQ(recs[1].path, "/r/A.txt");  // removed entries are compared too
  EXPECT_EQ(recs[1].lower_name, "a.txt");
  EXPECT_EQ(recs[2].path, "/r/b");
  EXPECT_FALSE(recs[2].is_folder);
  EXPECT_EQ(recs[2].size, 3u);
  EXPECT_EQ(recs[3].path, "/r/b");
  EXPECT_TRUE(recs[3].is_folder);
  EXPECT_EQ(recs[3].parent_path, "/r");
  EXPECT_EQ(recs[3].mtime, 7);
  (void)dir;
}

TEST(IndexCompare, PathHashes) {
  IndexStore s;
  EntryId root = s.insert_entry_next("/R", kNoEntry, true, 0, 1);
  EntryId f = s.insert_entry_next("File.TXT", root, false, 42, 99);
  EntryId gone = s.insert_entry_next("gone.txt", root, false, 1, 1);
  std::vector<EntryId> ids{gone};
  s.remove_entries(ids);
  // The end of 100 lies past the three entries, so the range has to be cut to the store's size.
  auto map = live_path_hash_map(s, 0, 100);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(lower_path_hash("/r/file.txt")), (PathHashValue{42, false, 99}));
  EXPECT_EQ(live_path_hash_map(s, 1, 2).size(), 1u);

  std::unordered_set<std::uint64_t> hashes{lower_path_hash("/r")};
  EXPECT_FALSE(path_hash_missing(s, root, hashes));
  EXPECT_TRUE(path_hash_missing(s, f, hashes));
  // Its hash is not in the set either, but a removed entry is never reported missing.
  EXPECT_FALSE(path_hash_missing(s, gone, hashes));
  EXPECT_TRUE(path_hash_missing(s, root, {}));

  EXPECT_EQ(count_names_with_suffix(s, 0, 100, ".txt"), 1u);
  // The one match is the root: "/R" ends in "r" once lower-cased.
  EXPECT_EQ(count_names_with_suffix(s, 0, 100, "r"), 1u);
}

}  // namespace
}  // namespace nv
