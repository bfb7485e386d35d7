/*
 * Checks how a mask of excluded entries is laid over a finished result list and its groups of
 * identical files without searching again. The mask holds one byte per entry id. The projection
 * drops hidden ids, puts the first visible member in place of a hidden representative, and counts
 * afresh. These rules are tried on hand-written groups, on shared displayed results, whose source
 * must stay intact so that lifting the mask restores it, and on groups that group_identical_files
 * builds from a store.
 */
#include "core/search/exclusion_projection.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/index/index_store.h"
#include "core/search/result_orders.h"
#include "core/query/search_generation.h"

namespace nv {
namespace {

using Ids = std::vector<EntryId>;

// Sets exactly the given bytes, without the spreading to descendants that build_hidden_mask does.
// Each hidden id must be below n, because the write is unchecked.
HiddenMask mask_of(std::size_t n, Ids hidden) {
  std::vector<std::uint8_t> bytes(n, 0);
  for (EntryId id : hidden) bytes[id] = 1;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

TEST(ApplyExclusionProjection, WithoutGroupsKeepsTheVisibleIdsInOrder) {
  auto p = apply_exclusion_projection({}, Ids{5, 3, 9, 1, 12}, mask_of(10, {3, 1}));
  EXPECT_EQ(p.ids, (Ids{5, 9, 12})) << "12 lies beyond the mask";
  // Without groups each visible id counts once: five go in, 3 and 1 are hidden, three remain.
  EXPECT_EQ(p.groups.input_count, 3u);
  EXPECT_EQ(p.groups.hidden, 0u);
  EXPECT_TRUE(p.groups.groups.empty());
}

TEST(ApplyExclusionProjection, GroupsFollowTheirVisibleMembers) {
  // Groups in group order (newest first): 10 -> {10, 11, 12}; 20 -> {20, 21};
  // 30 -> {30, 31}; 40 -> {40, 41, 42}.
  GroupMembers groups{{10, {10, 11, 12}}, {20, {20, 21}}, {30, {30, 31}}, {40, {40, 41, 42}}};
  // Id 1 passes, 10 gives way to 11, 20 to its only visible member 21, 30 drops out with both
  // members, 40 stays and 2 is hidden.
  const Ids shown{1, 10, 20, 30, 40, 2};
  auto p = apply_exclusion_projection(groups, shown, mask_of(50, {10, 20, 30, 31, 2}));
  EXPECT_EQ(p.ids, (Ids{1, 11, 21, 40})) << "hidden representatives give way to their newest visible member";
  EXPECT_EQ(p.groups.groups, (GroupMembers{{11, {11, 12}}, {40, {40, 41, 42}}}))
      << "one visible member is no group; none makes the group vanish";
  // Visible members are counted, not rows: 7 in all, of which 3 are folded into a group, which
  // leaves the 4 listed rows.
  EXPECT_EQ(p.groups.input_count, 1u + 2u + 1u + 3u);
  EXPECT_EQ(p.groups.hidden, 1u + 2u);
}

TEST(RefilterDisplayedResults, HidesAndRestoresRowsWithoutASearch) {
  // The window keeps what it showed (its snapshot); a projection filters it,
  // and clearing the mask puts the same rows back.
  auto shown_ids = std::make_shared<const Ids>(Ids{0, 1, 2, 3, 4, 5});
  const std::vector<std::uint32_t> parents{kNoEntry, 0, 1, 0, 3, 0};
  DisplayedResults shown{shown_ids, nullptr};

  // Entry 2 has parent 1, so the single mark hides both.
  HiddenMask mask = build_hidden_mask(Ids{1}, parents);
  DisplayedResults projected = refilter_displayed_results(shown, mask);
  EXPECT_EQ(*projected.ids, (Ids{0, 3, 4, 5}));
  EXPECT_EQ(projected.groups, nullptr);

  // Results that arrive later (the index still holds 1 and 2) are filtered too.
  DisplayedResults late = refilter_displayed_results(
      DisplayedResults{std::make_shared<const Ids>(Ids{2, 5, 1, 6}), nullptr}, mask);
  // Id 6 lies past the six-entry mask and so stays visible.
  EXPECT_EQ(*late.ids, (Ids{5, 6}));

  DisplayedResults restored = refilter_displayed_results(shown, HiddenMask{});
  // This compares the shared pointers, not the contents, so an equal copy of the list would fail.
  EXPECT_EQ(restored.ids, shown_ids) << "no mask: the very same list";
  restored = refilter_displayed_results(shown, build_hidden_mask(Ids{}, {}));
  EXPECT_EQ(restored.ids, shown_ids);
}

TEST(RefilterDisplayedResults, GroupedResultsKeepTheirCounts) {
  // Five matches with two folded: 1, 3 and the group of 7, 8 and 9. Hiding 7 and 3 leaves 1, 8 and
  // 9, so the counts become 3 and 1.
  auto groups = std::make_shared<const GroupInfo>(GroupInfo{{{7, {7, 8, 9}}}, 5, 2});
  DisplayedResults shown{std::make_shared<const Ids>(Ids{1, 7, 3}), groups};
  DisplayedResults p = refilter_displayed_results(shown, mask_of(10, {7, 3}));
  EXPECT_EQ(*p.ids, (Ids{1, 8}));
  ASSERT_NE(p.groups, nullptr);
  EXPECT_EQ(p.groups->groups, (GroupMembers{{8, {8, 9}}}));
  EXPECT_EQ(p.groups->input_count, 3u);
  EXPECT_EQ(p.groups->hidden, 1u);
}

}  // namespace
}  // namespace nv

namespace nv {
namespace {

TEST(ApplyExclusionProjection, GroupsOfTheSearchWorkerFollowTheMask) {
  // Three identical report.pdf files (newest in /c), the newest one's folder
  // excluded: the group lives on under the newest remaining copy.
  IndexStore store;
  const EntryId root = store.insert_entry_next("/r", kNoEntry, true, 0, 0);
  const EntryId a = store.insert_entry_next("a", root, true, 0, 0);
  const EntryId b = store.insert_entry_next("b", root, true, 0, 0);
  const EntryId c = store.insert_entry_next("c", root, true, 0, 0);
  const EntryId in_a = store.insert_entry_next("report.pdf", a, false, 10, 100);
  const EntryId in_b = store.insert_entry_next("report.pdf", b, false, 10, 200);
  const EntryId in_c = store.insert_entry_next("report.pdf", c, false, 10, 300);
  const EntryId other = store.insert_entry_next("zeta.txt", c, false, 1, 1);
  std::vector<EntryId> matches{a, b, c, in_a, in_b, in_c, other};
  std::sort(matches.begin(), matches.end(),
            [&](EntryId x, EntryId y) { return compare_by_name(store, x, y) < 0; });
  // Grouping gives nothing unless the number passed to it is the current generation, so 41 is
  // stored first.
  SortGeneration::store(41);
  auto grouped = group_identical_files(store, matches, 41);
  ASSERT_TRUE(grouped.has_value());
  ASSERT_EQ(grouped->info.groups.size(), 1u);
  ASSERT_TRUE(grouped->info.groups.contains(in_c));

  std::vector<std::uint32_t> parents;
  // The position in this list is the entry id, so every id from 0 up needs its slot, in order.
  for (EntryId id = 0; id < store.entry_total(); ++id) parents.push_back(std::uint32_t{store.record(id).parent});
  // Marking folder c also hides in_c and zeta.txt, which sit directly in it.
  HiddenMask mask = build_hidden_mask(std::vector<EntryId>{c}, parents);
  auto p = apply_exclusion_projection(grouped->info.groups, grouped->list, mask);
  EXPECT_EQ(std::count(p.ids.begin(), p.ids.end(), in_b), 1) << "the newest visible copy stands for the group";
  EXPECT_EQ(std::count(p.ids.begin(), p.ids.end(), in_c), 0);
  EXPECT_EQ(std::count(p.ids.begin(), p.ids.end(), other), 0);
  EXPECT_EQ(p.groups.groups, (GroupMembers{{in_b, {in_b, in_a}}}));
  EXPECT_EQ(p.groups.hidden, 1u);
  EXPECT_EQ(p.groups.input_count, 2u + 2u) << "folders a and b, two copies";
}

}  // namespace
}  // namespace nv
