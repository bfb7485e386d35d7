/*
 * Exercises the in-memory index: entries with consecutive ids, their names in fixed-size text
 * pools, and child lists linked through first_child and next_sibling. Names go in through
 * insertion or through loaded pools and records, and the tests read them back by a reference that
 * packs pool number and offset. Removal marks entries but leaves ids and links alone, while the
 * counters for removed entries, folders and archive folders must follow every path. Loading has a
 * fixed order: pool bytes, then records, then finish_loading, which the tests expect to yield
 * links and counters like those of inserts.
 */
#include "core/index/index_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/index/entry_names.h"
#include "core/index/name_order.h"

namespace nv {
namespace {

// Fields of the packed record are read by value (no references to them).
template <class T>
T val(T v) {
  return v;
}

// insert_entry_next uses the current entry total as the new id, so ids in these tests follow the
// order of the add calls, starting at 0.
EntryId add(IndexStore& s, EntryId parent, std::string_view name, bool folder = false, std::uint64_t size = 0) {
  return s.insert_entry_next(name, parent, folder, size, kMissingTime);
}

TEST(IndexStore, NewStoreIsEmpty) {
  IndexStore s;
  EXPECT_EQ(s.entry_total(), 0u);
  EXPECT_EQ(s.removed_count(), 0u);
  EXPECT_EQ(s.folder_count(), 0u);
  EXPECT_EQ(s.sorted_until(), 0u);
  EXPECT_TRUE(s.roots().empty());
  EXPECT_TRUE(s.name_order().empty());
  EXPECT_EQ(s.pools().pool_count(), 0u);
  EXPECT_EQ(s.index_memory_estimate(), 0u);
}

TEST(IndexStore, LongNamesAreCutOnACharacterBoundary) {
  IndexStore s;
  EntryId plain = add(s, kNoEntry, std::string(70000, 'a'));
  // The length field has 16 bits, so 65,535 is the longest name a record can describe.
  EXPECT_EQ(val(s.record(plain).name_len), 65535);
  EXPECT_EQ(entry_name(s, plain), std::string(65535, 'a'));

  // A three-byte character starting at byte 65,534 does not fit: cut before it.
  std::string name(65534, 'b');
  name += "\xE2\x82\xAC";  // U+20AC
  name += "tail";
  // The character would fill bytes 65,534 to 65,536, one past the last allowed byte. It is dropped
  // whole, and "tail" goes with it, so the stored name is one byte shorter than the limit.
  EntryId cut = add(s, kNoEntry, name);
  EXPECT_EQ(val(s.record(cut).name_len), 65534);
  EXPECT_EQ(entry_name(s, cut), std::string(65534, 'b'));
}

TEST(IndexStore, LowerCasedNameSharesTheNameWhenUnchanged) {
  IndexStore s;
  EntryId plain = add(s, kNoEntry, "readme.txt");
  EntryId upper = add(s, kNoEntry, "README.TXT");
  EntryId dotted = add(s, kNoEntry, "\xC4\xB0stanbul");  // U+0130 lower-cases to i + U+0307
  // Equal references mean that the text is stored once. A changed name needs a second text of its
  // own.
  const EntryRecord& p = s.record(plain);
  EXPECT_EQ(val(p.lower_ref), val(p.name_ref));
  EXPECT_EQ(val(p.lower_len), val(p.name_len));

  const EntryRecord& u = s.record(upper);
  EXPECT_NE(val(u.lower_ref), val(u.name_ref));
  EXPECT_EQ(entry_lower_name(s, upper), "readme.txt");
  EXPECT_EQ(entry_name(s, upper), "README.TXT");

  // Lower-casing can lengthen a name: the 2 bytes of U+0130 become 1 + 2 bytes, so 9 grows to 10.
  // Code must use lower_len with lower_ref, never name_len.
  const EntryRecord& d = s.record(dotted);
  EXPECT_EQ(val(d.name_len), 9);
  EXPECT_EQ(val(d.lower_len), 10);
  EXPECT_EQ(entry_lower_name(s, dotted), "i\xCC\x87stanbul");
}

TEST(IndexStore, WithoutTheFastPathAnUnchangedNameStillShares) {
  IndexStore s;
  // Sharing has to come from comparing the result with the name here, since the shortcut for ASCII
  // names is off.
  ASSERT_TRUE(s.insert_entry(0, "abc", kNoEntry, false, 0, kMissingTime, /*ascii_fast_path=*/false));
  ASSERT_TRUE(s.insert_entry(1, "Abc", kNoEntry, false, 0, kMissingTime, /*ascii_fast_path=*/false));
  EXPECT_EQ(val(s.record(0).lower_ref), val(s.record(0).name_ref));
  EXPECT_NE(val(s.record(1).lower_ref), val(s.record(1).name_ref));
  EXPECT_EQ(entry_lower_name(s, 1), "abc");
}

TEST(IndexStore, EmptyNameIsReferenceZeroEvenWithoutPools) {
  IndexStore s;
  EntryId id = add(s, kNoEntry, "");
  EXPECT_EQ(s.pools().pool_count(), 0u);
  EXPECT_EQ(val(s.record(id).name_ref), 0u);
  EXPECT_EQ(val(s.record(id).name_len), 0);
  EXPECT_EQ(entry_name(s, id), "");
  EXPECT_EQ(entry_lower_name(s, id), "");
}

TEST(IndexStore, BrokenUtf8NamesAreRepairedNotStoredAsIs) {
  IndexStore s;
  // The literal is split because "b" and "a" are hex digits and would otherwise join the \x80
  // escape. Each broken byte becomes U+FFFD, three bytes long, and the text around it survives.
  EntryId id = add(s, kNoEntry, "\x80" "bad\xFFname");
  EXPECT_EQ(entry_name(s, id), "\xEF\xBF\xBD" "bad\xEF\xBF\xBDname");
  EXPECT_EQ(entry_lower_name(s, id), "\xEF\xBF\xBD" "bad\xEF\xBF\xBDname");
}

TEST(IndexStore, InsertPastTheTotalPushesFillersAndOverwritesThemLater) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/", true);
  for (int i = 0; i < 6; ++i) add(s, root, "f" + std::to_string(i));
  ASSERT_EQ(s.entry_total(), 7u);

  // Ids 0 to 6 are taken, so id 10 first needs fillers at 7, 8 and 9. They count as removed and
  // hang in no child list, which keeps every id below the total readable.
  ASSERT_TRUE(s.insert_entry(10, "ten", root, false, 10, 100, true));
  EXPECT_EQ(s.entry_total(), 11u);
  EXPECT_EQ(s.removed_count(), 3u);
  for (EntryId filler : {7u, 8u, 9u}) {
    const EntryRecord& r = s.record(filler);
    EXPECT_EQ(val(r.removed), 1);
    EXPECT_EQ(val(r.name_ref), 0u);
    EXPECT_EQ(val(r.name_len), 0);
    EXPECT_EQ(val(r.parent), kNoEntry);
    EXPECT_EQ(val(r.mtime), kMissingTime);
    EXPECT_EQ(s.first_child(filler), kNoEntry);
    EXPECT_EQ(s.next_sibling(filler), kNoEntry);
  }

  // Filling slot 8 turns a removed filler into a live entry: the removed count drops from 3 to 2
  // and the total stays at 11. The entry goes to the head of the child list, before 10, because
  // order follows insertion and not id.
  ASSERT_TRUE(s.insert_entry(8, "eight", root, false, 8, 80, true));
  EXPECT_EQ(s.entry_total(), 11u);
  EXPECT_EQ(s.removed_count(), 2u);
  EXPECT_EQ(entry_name(s, 8), "eight");
  EXPECT_EQ(s.first_child(root), 8u);
  EXPECT_EQ(s.next_sibling(8), 10u);
}

TEST(IndexStore, ATextThatDoesNotFitOpensANewPoolAndNeverRevisitsEarlierOnes) {
  IndexStore s(PoolLimits{.pool_capacity = 16, .max_pools = 8});
  add(s, kNoEntry, "aaaaaaaaaaaa");  // 12 bytes: pool 0 has 4 left
  add(s, kNoEntry, "bbbbbbbb");      // 8: pool 1
  EntryId small = add(s, kNoEntry, "cc");  // would fit into pool 0, goes into pool 1
  EXPECT_EQ(s.pools().pool_count(), 2u);
  // The high bits of a reference are the pool number and the low bits the offset. "cc" lies in
  // pool 1 right after the 8 bytes of "bbbbbbbb", although pool 0 still has 4 free.
  EXPECT_EQ(val(s.record(small).name_ref) >> kStringRefOffsetBits, 1u);
  EXPECT_EQ(val(s.record(small).name_ref) & kStringRefOffsetMask, 8u);
  EXPECT_EQ(entry_name(s, small), "cc");
}

TEST(IndexStore, ExhaustedPoolsStillCreateTheEntryWithAnEmptyName) {
  IndexStore s(PoolLimits{.pool_capacity = 8, .max_pools = 2});
  EntryId root = add(s, kNoEntry, "rootname", true);
  // Two names of 8 bytes fill both pools to the last byte, so no further text fits.
  EntryId a = add(s, root, "fullpool");
  EXPECT_EQ(s.pools().pool_count(), 2u);

  EXPECT_FALSE(s.insert_entry(2, "more", root, false, 0, kMissingTime, true));
  EXPECT_EQ(s.entry_total(), 2u);

  // Unlike insert_entry, which refuses and adds nothing, this call creates the entry anyway. Only
  // the name is lost; size, parent and place in the child list are kept, so later ids do not
  // shift.
  EntryId c = s.insert_entry_next("more", root, false, 7, 70);
  EXPECT_EQ(c, 2u);
  EXPECT_EQ(entry_name(s, c), "");
  EXPECT_EQ(val(s.record(c).size), 7u);
  EXPECT_EQ(val(s.record(c).parent), root);
  EXPECT_EQ(s.first_child(root), c);
  EXPECT_EQ(s.next_sibling(c), a);
}

TEST(IndexStore, FailedLowerCaseInterningGivesFalseAndKeepsTheNameBytes) {
  IndexStore s(PoolLimits{.pool_capacity = 4, .max_pools = 1});
  // "ABC" takes 3 of the 4 bytes, then "abc" no longer fits. The insert fails as a whole, but the
  // bytes already placed are not taken back.
  EXPECT_FALSE(s.insert_entry(0, "ABC", kNoEntry, false, 0, kMissingTime, true));
  EXPECT_EQ(s.entry_total(), 0u);
  EXPECT_EQ(s.pools().pool_bytes(0), "ABC");
}

TEST(IndexStore, ChildListsAreNewestFirst) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/", true);
  EntryId a = add(s, root, "a");
  EntryId b = add(s, root, "b");
  EntryId c = add(s, root, "c");
  std::vector<EntryId> order;
  for (EntryId x = s.first_child(root); x != kNoEntry; x = s.next_sibling(x)) order.push_back(x);
  EXPECT_EQ(order, (std::vector<EntryId>{c, b, a}));
  EXPECT_EQ(s.roots(), std::vector<EntryId>{root});
  EXPECT_EQ(s.folder_count(), 1u);
}

TEST(IndexStore, RemovalMarksTheSubtreeOnceAndKeepsTheLinks) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/", true);
  EntryId home = add(s, root, "home", true);
  EntryId u = add(s, home, "u", true);
  EntryId f1 = add(s, u, "f1");
  EntryId f2 = add(s, home, "f2");
  EntryId other = add(s, root, "other");
  ASSERT_EQ(s.folder_count(), 3u);

  // Removing f2 first makes the next call meet a removed entry inside the subtree, which must not
  // be counted twice.
  std::vector<EntryId> first_pass{f2};
  EXPECT_EQ(s.remove_entries(first_pass), 1u);
  std::vector<EntryId> ids{home};
  // The walk from home reaches four entries and marks three, for a removed count of 1 + 3 = 4. The
  // folders home and u leave folder_count, 3 - 2 = 1.
  EXPECT_EQ(s.remove_entries(ids), 3u);  // home, u, f1 (f2 was already removed)
  EXPECT_EQ(s.removed_count(), 4u);
  EXPECT_EQ(s.folder_count(), 1u);
  for (EntryId x : {home, u, f1, f2}) EXPECT_FALSE(s.record(x).live()) << x;
  EXPECT_TRUE(s.record(other).live());
  EXPECT_TRUE(s.record(root).live());

  EXPECT_EQ(s.remove_entries(ids), 0u);
  EXPECT_EQ(s.removed_count(), 4u);
  EXPECT_EQ(s.folder_count(), 1u);

  // Nothing is unlinked.
  EXPECT_EQ(s.first_child(home), f2);
  EXPECT_EQ(s.first_child(u), f1);
  EXPECT_EQ(s.first_child(root), other);
  EXPECT_EQ(s.next_sibling(other), home);
}

TEST(IndexStore, RemovingFoldersInsideACompressedFileAdjustsTheArchiveCounter) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/data", true);
  EntryId zip = add(s, root, "pack.zip");
  // A folder whose parent is a file. Such folders belong to the archive counter, and the caller
  // reports each one through count_as_archive_folder after inserting it.
  EntryId inner = add(s, zip, "docs", true);
  s.count_as_archive_folder();
  EntryId deeper = add(s, inner, "more", true);
  s.count_as_archive_folder();
  add(s, deeper, "x.txt");
  EXPECT_EQ(s.folder_count(), 1u);
  EXPECT_EQ(s.archive_folder_count(), 2u);

  std::vector<EntryId> ids{zip};
  // The four are pack.zip, docs, more and x.txt. Both inner folders come off the archive counter,
  // and folder_count keeps its 1 for "/data".
  EXPECT_EQ(s.remove_entries(ids), 4u);
  EXPECT_EQ(s.archive_folder_count(), 0u);
  EXPECT_EQ(s.folder_count(), 1u);
  EXPECT_EQ(s.removed_count(), 4u);
}

TEST(IndexStore, MemoryEstimateCountsReservedChunks) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "r", true);
  // Starts at 1 because the root holds slot 0, so the loop fills the first chunk exactly and the
  // next add has to open a second.
  for (int i = 1; i < 65536; ++i) add(s, root, "n");
  ASSERT_EQ(s.entry_total(), 65536u);
  const std::uint64_t one_chunk = s.index_memory_estimate();
  // One pool, one chunk of each table, each chunk list with one slot, one root.
  EXPECT_EQ(one_chunk, (4u << 20) + 65536u * 34 + 2 * 65536u * 4 + 24 * 4 + 4);

  add(s, root, "n");
  const std::uint64_t two_chunks = s.index_memory_estimate();
  // 65,536 more records and link slots, and the three chunk lists grew.
  EXPECT_EQ(two_chunks - one_chunk, 65536u * 34 + 2 * 65536u * 4 + 24 * 3);
}

TEST(IndexStore, LoadedRecordsGetLinksAndCountersLikeInsertsInIdOrder) {
  IndexStore s;
  std::string_view bytes = "rootfile.zipdocsx";
  auto pool = s.add_loaded_pool(bytes.size());
  ASSERT_TRUE(pool);
  // The caller fills the pool itself. The records below point into it by offset: "root" at 0,
  // "file.zip" at 4, "docs" at 12, "x" at 16.
  std::copy(bytes.begin(), bytes.end(), pool->begin());

  auto rec = [](StringRef ref, std::uint16_t len, bool folder, EntryId parent, bool removed = false) {
    EntryRecord r;
    r.name_ref = r.lower_ref = ref;
    r.name_len = r.lower_len = len;
    r.is_folder = folder;
    r.removed = removed;
    r.parent = parent;
    return r;
  };
  s.push_loaded_record(rec(0, 4, true, kNoEntry));   // 0 root
  s.push_loaded_record(rec(4, 8, false, 0));         // 1 file.zip
  s.push_loaded_record(rec(12, 4, true, 1));         // 2 docs (inside the zip)
  s.push_loaded_record(rec(16, 1, false, 0));        // 3 x
  s.push_loaded_record(rec(16, 1, true, 0));         // 4 x (folder)
  s.push_loaded_record(rec(16, 1, false, 0, true));  // 5 removed
  // Links, roots and counters are checked only after this call. The name order and the sorted mark
  // are taken as given: {3, 0} puts "x" before "root" and comes back unchanged.
  s.finish_loading({3, 0}, 4);

  std::vector<EntryId> kids;
  for (EntryId x = s.first_child(0); x != kNoEntry; x = s.next_sibling(x)) kids.push_back(x);
  // The removed record 5 is still linked, just as removal keeps links in a store built by inserts.
  EXPECT_EQ(kids, (std::vector<EntryId>{5, 4, 3, 1}));
  EXPECT_EQ(s.roots(), std::vector<EntryId>{0});
  // Folders 0 and 4 count here. Record 2 has the file 1 as its parent, so it goes to the archive
  // counter instead.
  EXPECT_EQ(s.folder_count(), 2u);
  EXPECT_EQ(s.archive_folder_count(), 1u);
  EXPECT_EQ(s.removed_count(), 1u);
  EXPECT_EQ(s.sorted_until(), 4u);
  EXPECT_EQ(s.name_order(), (std::vector<EntryId>{3, 0}));

  // A loaded pool is full: the next name goes into a new pool.
  EntryId fresh = s.insert_entry_next("y", 0, false, 0, kMissingTime);
  EXPECT_EQ(s.pools().pool_count(), 2u);
  EXPECT_EQ(entry_name(s, fresh), "y");
}

TEST(IndexStore, ASharedNameOrderKeepsItsListWhenANewOrderIsInstalled) {
  IndexStore s;
  EXPECT_NE(s.shared_name_order(), nullptr);  // a store without an order shares an empty list
  EXPECT_TRUE(s.shared_name_order()->empty());
  const EntryId root = s.insert_entry_next("r", kNoEntry, true, 0, kMissingTime);
  s.insert_entry_next("b", root, false, 0, kMissingTime);
  s.insert_entry_next("a", root, false, 0, kMissingTime);
  refresh_name_order(s);
  const auto held = s.shared_name_order();
  // Ids are r = 0, b = 1, a = 2, so sorting by name gives 2, 1, 0.
  EXPECT_EQ(*held, (std::vector<EntryId>{2, 1, 0}));
  EXPECT_EQ(&s.name_order(), held.get());  // the same list, not a copy

  s.insert_entry_next("0", root, false, 0, kMissingTime);
  // Refreshing must install a new list rather than edit the old one in place; otherwise the holder
  // of the earlier list would see it change while reading.
  refresh_name_order(s);
  EXPECT_EQ(*held, (std::vector<EntryId>{2, 1, 0}));
  EXPECT_EQ(s.name_order(), (std::vector<EntryId>{3, 2, 1, 0}));

  IndexStore moved = std::move(s);
  EXPECT_EQ(moved.name_order().size(), 4u);
}

TEST(IndexStore, CheckingFormOfNameReferences) {
  IndexStore s;
  // The é takes bytes 1 and 2, so valid cuts are at 0, 1, 3, 4, 5 and 6. The checks below start or
  // end at 2 to hit the middle of it.
  s.insert_entry_next("h\xC3\xA9llo", kNoEntry, false, 0, kMissingTime);  // 6 bytes at 0 in pool 0
  EXPECT_TRUE(string_ref_is_valid(s, 0, 6));
  EXPECT_TRUE(string_ref_is_valid(s, 0, 0));
  EXPECT_TRUE(string_ref_is_valid(s, 5u << kStringRefOffsetBits, 0));  // length 0: any reference
  EXPECT_EQ(decode_string_ref(s, 3, 3), "llo");
  EXPECT_FALSE(string_ref_is_valid(s, 0, 7));                          // past the pool's bytes
  EXPECT_FALSE(string_ref_is_valid(s, 2, 2));                          // starts inside a character
  EXPECT_FALSE(string_ref_is_valid(s, 0, 2));                          // ends inside a character
  EXPECT_FALSE(string_ref_is_valid(s, 1u << kStringRefOffsetBits, 1));  // no such pool
}

TEST(IndexStoreDeathTest, IdsPastTheTotalStopTheProgram) {
  // In this style the test program is started again for each death check, which avoids trouble
  // from forking a process that has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  IndexStore s;
  s.insert_entry_next("a", kNoEntry, false, 0, kMissingTime);
  EXPECT_DEATH((void)s.record(1), "entry id beyond the entry total");
  // The death statement runs in a child process, so the store here still has one entry afterwards.
  EXPECT_DEATH(s.insert_entry_next("b", 5, false, 0, kMissingTime), "parent that does not exist");
  // The pool holds the single byte "a", so a length of 2 runs past its end. string_ref_is_valid
  // answers false for such a reference, while decoding it stops the program; check references from
  // outside before decoding.
  EXPECT_DEATH((void)decode_string_ref(s, 0, 2), "outside its pool");
}

}  // namespace
}  // namespace nv
