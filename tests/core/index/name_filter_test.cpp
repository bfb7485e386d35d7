#include "core/index/name_filter.h"

#include <gtest/gtest.h>

#include "core/index/index_store.h"
#include "core/index/name_order.h"

namespace nv {
namespace {

TEST(NameFilter, BlocksHoldTheTrigramsOfTheirNames) {
  NameFilter f;
  f.add(5, "report.pdf");
  f.add(NameFilter::kBlockIds + 3, "holiday");
  ASSERT_EQ(f.block_count(), 2u);
  EXPECT_TRUE(f.block_has_all(0, trigram_bits("report")));
  EXPECT_TRUE(f.block_has_all(0, trigram_bits("t.pd")));
  EXPECT_TRUE(f.block_has_all(1, trigram_bits("liday")));
  EXPECT_TRUE(f.block_has_all(0, {}));  // a word too short to test
  EXPECT_TRUE(trigram_bits("ab").empty());
  EXPECT_EQ(trigram_bits("aaaa").size(), 1u);  // one trigram, counted once
  EXPECT_FALSE(f.block_has_all(5, trigram_bits("report")));
}

TEST(NameFilter, TheStoreKeepsItForInsertsHolesAndLoading) {
  IndexStore s;
  const EntryId root = s.insert_entry_next("/data", kNoEntry, true, 0, 0);
  // A hole filled later, in a block of its own.
  const EntryId late = static_cast<EntryId>(3 * NameFilter::kBlockIds + 1);
  s.insert_entry(late + 1, "after.txt", root, false, 1, 1, /*ascii_fast_path=*/true);
  s.insert_entry(late, "Filled Hole.TXT", root, false, 1, 1, /*ascii_fast_path=*/true);
  const std::size_t block = late >> NameFilter::kBlockIdBits;
  EXPECT_TRUE(s.name_filter().block_has_all(block, trigram_bits("filled hole.txt")));  // lower-cased
  EXPECT_FALSE(s.name_filter().block_has_all(0, trigram_bits("filled")));
  const std::uint64_t stamp = s.layout_stamp();
  s.insert_entry_next("appended", root, false, 1, 1);
  EXPECT_EQ(s.layout_stamp(), stamp);  // appending keeps the snapshot prefix valid
  s.insert_entry(static_cast<EntryId>(s.entry_total() + 1), "x", root, false, 1, 1, true);
  s.insert_entry(static_cast<EntryId>(s.entry_total() - 2), "filler now", root, false, 1, 1, true);
  EXPECT_NE(s.layout_stamp(), stamp);  // a hole got a parent
  EXPECT_GE(s.index_memory_estimate(), s.name_filter().memory_bytes());
}

TEST(NameFilter, StoreSaysWhenTheOrderMissesAFilledHole) {
  IndexStore s;
  const EntryId root = s.insert_entry_next("/data", kNoEntry, true, 0, 0);
  s.insert_entry(5, "five", root, false, 1, 1, /*ascii_fast_path=*/true);  // ids 1..4 are holes
  refresh_name_order(s);
  EXPECT_TRUE(s.name_order_holds_every_live_id());
  s.insert_entry_next("appended", root, false, 1, 1);  // above the order: still true
  EXPECT_TRUE(s.name_order_holds_every_live_id());
  s.insert_entry(2, "two", root, false, 1, 1, /*ascii_fast_path=*/true);
  EXPECT_FALSE(s.name_order_holds_every_live_id());
  refresh_name_order(s);
  EXPECT_TRUE(s.name_order_holds_every_live_id());
}

}  // namespace
}  // namespace nv
