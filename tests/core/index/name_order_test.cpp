/*
 * Checks the sorted list of entry ids that refresh_name_order stores in an IndexStore and
 * build_name_order returns. Small stores pin the comparison rules and the handling of fillers,
 * removed entries and late additions; find_name_in_sorted is then tested on such a list. A large
 * random store compares the pool-built order with a plain stable sort. An order is a snapshot:
 * inserting or removing entries leaves it as it was until the next refresh.
 */
#include "core/index/name_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/base/thread_pool.h"
#include "core/index/entry_names.h"

namespace nv {
namespace {

// A store of files under an unnamed root; names_in_order() leaves the root out.
IndexStore store_of(std::initializer_list<std::string_view> names) {
  IndexStore s;
  // The root takes id 0, so the names get ids from 1 upwards in the order they are listed.
  EntryId root = s.insert_entry_next("", kNoEntry, true, 0, kMissingTime);
  for (auto n : names) s.insert_entry_next(n, root, false, 0, kMissingTime);
  return s;
}

std::vector<std::string> names_in_order(const IndexStore& s) {
  std::vector<std::string> out;
  for (EntryId id : s.name_order())
    if (s.record(id).live() && !entry_name(s, id).empty()) out.emplace_back(entry_name(s, id));
  return out;
}

TEST(NameOrder, LowerCasedNameThenStoredNameThenId) {
  IndexStore s = store_of({"B", "a", "a", "A", "x", "x"});
  refresh_name_order(s);
  // "A" comes before "a" because both lower-case to "a" and the stored byte 0x41 is below 0x61.
  EXPECT_EQ(names_in_order(s), (std::vector<std::string>{"A", "a", "a", "B", "x", "x"}));
  // Equal names: the smaller id first.
  std::vector<EntryId> xs;
  for (EntryId id : s.name_order())
    if (entry_name(s, id) == "x") xs.push_back(id);
  ASSERT_EQ(xs.size(), 2u);
  EXPECT_LT(xs[0], xs[1]);
}

TEST(NameOrder, BytesNotLocale) {
  IndexStore s = store_of({"abc", "ab", "ab\xC3\xA9", "abz", "ab\x01", "Zeta", "zeta", "\xCE\xB1"});
  refresh_name_order(s);
  // Bytes compare as unsigned values: 0x01 sorts before "c", while 0xC3 sorts after "z" (0x7A). A
  // signed comparison would put the accented name first.
  EXPECT_EQ(names_in_order(s),
            (std::vector<std::string>{"ab", "ab\x01", "abc", "abz", "ab\xC3\xA9", "Zeta", "zeta", "\xCE\xB1"}));
}

TEST(NameOrder, NamesLongerThanTheSortKeyPrefix) {
  // Lower-cased, all six names begin with the same eight bytes, "document". What follows must
  // decide: nothing, then "-" (0x2D), then "a", then "s".
  IndexStore s = store_of({"document-b", "document-a", "DOCUMENT-A", "documents", "document", "documenta"});
  refresh_name_order(s);
  EXPECT_EQ(names_in_order(s), (std::vector<std::string>{"document", "DOCUMENT-A", "document-a", "document-b",
                                                         "documenta", "documents"}));
}

TEST(NameOrder, ShorterNameBeforeTheSameNameWithANulByte) {
  // The explicit lengths keep the NUL bytes, which conversion from a plain literal would cut off.
  // A key padded with zero bytes would be equal for all three names, so the length has to settle
  // the order.
  IndexStore s = store_of({std::string_view("ab\0", 3), "ab", std::string_view("ab\0\0", 4)});
  refresh_name_order(s);
  auto got = names_in_order(s);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "ab");
  EXPECT_EQ(got[1], std::string("ab\0", 3));
  EXPECT_EQ(got[2], std::string("ab\0\0", 4));
}

TEST(NameOrder, SkipsRemovedEntriesAndCoversTheTotal) {
  IndexStore s;
  EntryId root = s.insert_entry_next("/", kNoEntry, true, 0, kMissingTime);
  EntryId a = s.insert_entry_next("a", root, false, 0, kMissingTime);
  s.insert_entry(5, "b", root, false, 0, kMissingTime, true);  // fillers at 2..4
  refresh_name_order(s);
  EXPECT_EQ(s.name_order(), (std::vector<EntryId>{root, a, 5}));
  // sorted_until counts ids, not list items: ids 0 to 5 are covered although the order holds only
  // three of them.
  EXPECT_EQ(s.sorted_until(), 6u);

  // Removed ids stay in the order until the next build.
  std::vector<EntryId> gone{a};
  s.remove_entries(gone);
  EXPECT_EQ(s.name_order(), (std::vector<EntryId>{root, a, 5}));
  // This entry gets id 6, which is not below sorted_until, and that is how a stale order can be
  // recognised.
  s.insert_entry_next("c", root, false, 0, kMissingTime);
  EXPECT_EQ(s.sorted_until(), 6u);
  refresh_name_order(s);
  EXPECT_EQ(s.name_order(), (std::vector<EntryId>{root, 5, 6}));
  EXPECT_EQ(s.sorted_until(), 7u);

  // Removing the root also takes entries 5 and 6 below it, so the order becomes empty while
  // sorted_until still covers all seven ids.
  std::vector<EntryId> all{root};
  s.remove_entries(all);
  refresh_name_order(s);
  EXPECT_TRUE(s.name_order().empty());
  EXPECT_EQ(s.sorted_until(), 7u);
}

TEST(NameOrder, FindNameInSorted) {
  IndexStore s = store_of({"a", "doc", "Doc", "docs", "e"});
  refresh_name_order(s);
  std::vector<EntryId> order;
  for (EntryId id : s.name_order())
    if (!entry_name(s, id).empty()) order.push_back(id);
  ASSERT_EQ(order.size(), 5u);
  struct Case {
    // The order is a, Doc, doc, docs, e. A key gives the first position whose lower-cased name is
    // not below it: "doc" gives 1, the missing "doct" gives 4, and "z" gives 5, the end.
    const char* key;
    std::size_t want;
  } cases[] = {{"doc", 1}, {"z", 5}, {"", 0}, {"a", 0}, {"b", 1}, {"docs", 3}, {"doct", 4}, {"e", 4}};
  for (const auto& c : cases) EXPECT_EQ(find_name_in_sorted(order, s, c.key), c.want) << c.key;
  EXPECT_EQ(find_name_in_sorted({}, s, "doc"), 0u);
  std::span<const EntryId> one(order.data() + 1, 1);
  EXPECT_EQ(find_name_in_sorted(one, s, "doc"), 0u);
  EXPECT_EQ(find_name_in_sorted(one, s, "docs"), 1u);
}

// The parallel build must give exactly what a plain stable sort of the live
// ids by the same comparison gives.
TEST(NameOrder, ParallelBuildAgreesWithAStableSort) {
  // The fixed seed produces the same names in each run, so a failure can be repeated.
  std::mt19937 rng(7);
  const char* stems[] = {"Report", "report", "IMG_", "img_", "data", "\xC3\x89t\xC3\xA9", "x", "a-very-long-common-prefix-"};
  IndexStore s;
  EntryId root = s.insert_entry_next("/", kNoEntry, true, 0, kMissingTime);
  std::vector<EntryId> doomed;
  for (int i = 0; i < 60000; ++i) {
    std::string name = stems[rng() % 8];
    // At most 8 * 501 * 2 = 8016 different names can arise for 60000 entries, so many are equal
    // and the tie-breaking by id is well exercised.
    if (rng() % 3) name += std::to_string(rng() % 500);
    if (rng() % 5 == 0) name += ".TXT";
    EntryId id = s.insert_entry_next(name, root, false, 0, kMissingTime);
    if (rng() % 10 == 0) doomed.push_back(id);
  }
  s.remove_entries(doomed);

  NamedPool pool("order-test", 4);
  // Running inside execute() makes this pool's four threads do the parallel work.
  BuiltNameOrder built = pool.execute([&] { return build_name_order(s); });
  EXPECT_EQ(built.sorted_until, s.entry_total());

  std::vector<EntryId> want;
  // Ids are gathered in ascending order, which the stable sort keeps for entries it finds equal.
  for (EntryId id = 0; id < s.entry_total(); ++id)
    if (s.record(id).live()) want.push_back(id);
  std::stable_sort(want.begin(), want.end(), [&](EntryId a, EntryId b) { return name_order_less(s, a, b); });
  EXPECT_EQ(built.order, want);

  // Outside any pool, the process-wide one does the work; same answer.
  EXPECT_EQ(build_name_order(s).order, want);
}

}  // namespace
}  // namespace nv
