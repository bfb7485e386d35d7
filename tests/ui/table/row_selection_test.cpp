/*
 * Checks the selection, kept as sorted, merged ranges of rows whose end is exclusive, and the
 * mouse clicks that change it. make builds a selection, of reads its ranges back and show prints
 * them for failure messages. Comparing the ranges themselves is stricter than asking for single
 * rows: the right rows in unmerged pieces still fail. click_select_row works on a selection
 * together with the current and anchor rows and updates all three in place.
 */
#include "ui/table/row_selection.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/table/click_selection.h"

namespace nv {
namespace {

using Ranges = std::vector<RowRange>;

// Uses add_selection_range itself, so the ranges may be given in any order; the merge test has to
// hold before the others mean much.
RowSelection make(const Ranges& ranges) {
  RowSelection s;
  for (const RowRange& r : ranges) add_selection_range(s, r.start, r.end);
  return s;
}

// Copies the ranges, so the result compares with == and stays valid when the selection changes
// later.
Ranges of(const RowSelection& s) { return Ranges(s.ranges().begin(), s.ranges().end()); }

// Two ranges print as {[0,2)[5,6)}.
std::string show(const Ranges& ranges) {
  std::string out = "{";
  for (const RowRange& r : ranges) out += "[" + std::to_string(r.start) + "," + std::to_string(r.end) + ")";
  return out + "}";
}

TEST(RowSelection, AddingRangesKeepsThemSortedAndMerged) {
  struct Case {
    Ranges before;
    RowRange added;
    Ranges want;
  };
  // Because ends are exclusive, two ranges touch when one ends where the other starts: [2,4) fills
  // the gap between [0,2) and [4,6) and leaves the single range [0,6).
  const Case cases[] = {
      {{}, {5, 5}, {}},                                   // empty range
      {{{1, 2}}, {7, 3}, {{1, 2}}},                       // reversed range
      {{{0, 3}}, {3, 5}, {{0, 5}}},                       // touching after
      {{{3, 5}}, {0, 3}, {{0, 5}}},                       // touching before
      {{{0, 3}, {6, 8}}, {2, 4}, {{0, 4}, {6, 8}}},       // overlapping one
      {{{2, 3}, {5, 6}}, {0, 10}, {{0, 10}}},             // swallowing several
      {{{0, 2}, {4, 6}}, {2, 4}, {{0, 6}}},               // bridging two
      {{{10, 12}}, {0, 2}, {{0, 2}, {10, 12}}},           // apart, before
      {{{0, 2}}, {10, 12}, {{0, 2}, {10, 12}}},           // apart, after
      {{{0, 2}, {10, 12}}, {5, 6}, {{0, 2}, {5, 6}, {10, 12}}},  // apart, between
      {{{4, 9}}, {5, 6}, {{4, 9}}},                       // inside
  };
  for (const Case& c : cases) {
    RowSelection s = make(c.before);
    add_selection_range(s, c.added.start, c.added.end);
    EXPECT_EQ(of(s), c.want) << show(c.before) << " + [" << c.added.start << "," << c.added.end << ") gave "
                             << show(of(s));
  }
}

TEST(RowSelection, ManyRangesInAnyOrderMergeLikeOneSweep) {
  // Against a plain bitmap: every order of adding gives the same ranges.
  std::vector<bool> bits(400);
  RowSelection s;
  // A fixed seed repeats the same sequence on each run, so a failure can be reproduced. It must
  // not be zero, since the shifts and xors below would then yield zero forever.
  std::uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 300; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // The start comes from the low bits and the length, 0 to 4, from higher ones, so the two vary
    // separately. A length of 0 also exercises empty ranges.
    RowIndex a = x % 400, len = (x >> 20) % 5;
    // Clipped to keep the bitmap access in bounds: start 398 with length 4 gives [398,400).
    RowIndex b = std::min<RowIndex>(400, a + len);
    add_selection_range(s, a, b);
    for (RowIndex r = a; r < b; ++r) bits[r] = true;
  }
  Ranges want;
  for (RowIndex r = 0; r < 400; ++r) {
    if (!bits[r]) continue;
    // A set bit lengthens the last range if it lies right at that range's end; otherwise it opens
    // a new one. The result is sorted and merged by construction.
    if (!want.empty() && want.back().end == r)
      want.back().end = r + 1;
    else
      want.push_back({r, r + 1});
  }
  EXPECT_EQ(of(s), want);
  RowIndex count = 0;
  for (bool b : bits) count += b;
  EXPECT_EQ(s.count(), count);
  for (RowIndex r = 0; r < 400; ++r) EXPECT_EQ(s.contains(r), bits[r]) << r;
}

TEST(RowSelection, WalkStopsAtTheRowCountAndWhenAsked) {
  RowSelection s = make({{1, 3}, {5, 7}, {9, 20}});
  std::vector<RowIndex> seen;
  // The callback's result says whether to go on. The limit of 10 cuts [9,20) after row 9, and a
  // walk ended by the limit still returns true.
  EXPECT_TRUE(s.for_each_row(10, [&](RowIndex r) { return seen.push_back(r), true; }));
  EXPECT_EQ(seen, (std::vector<RowIndex>{1, 2, 5, 6, 9}));
  seen.clear();
  // Row 5 is recorded before the callback returns false, so it is seen and row 6 is not.
  EXPECT_FALSE(s.for_each_row(10, [&](RowIndex r) { return seen.push_back(r), r < 5; }));
  EXPECT_EQ(seen, (std::vector<RowIndex>{1, 2, 5}));
}

TEST(RowSelection, SelectAllOfMillionsIsOneRange) {
  RowSelection s;
  add_selection_range(s, 0, 20'000'000);
  EXPECT_EQ(s.ranges().size(), 1u);
  EXPECT_EQ(s.count(), 20'000'000u);
  // Removing a row from the middle splits the range around it: the first part ends at 10,000,000,
  // exclusive, and the second starts one above.
  s.remove_row(10'000'000);
  EXPECT_EQ(of(s), (Ranges{{0, 10'000'000}, {10'000'001, 20'000'000}}));
}

// ---- clicks ----

struct ClickCase {
  const char* what;
  Ranges before;
  // An empty optional means that no such row is set.
  std::optional<RowIndex> current, anchor;
  RowIndex row;
  bool ctrl, shift;
  Ranges want;
  std::optional<RowIndex> want_current, want_anchor;
};

TEST(ClickSelectRow, Cases) {
  const RowIndex rows = 100;
  // Without shift the clicked row becomes both current and anchor. With shift only the current row
  // moves, so further shift-clicks extend from the same place: from anchor 4, row 9 gives [4,10)
  // and row 1 gives [1,5). A missing anchor stays missing, even when the current row stands in for
  // it.
  const ClickCase cases[] = {
      {"plain click", {{2, 7}}, 3, 3, 9, false, false, {{9, 10}}, 9, 9},
      {"ctrl splits a range", {{2, 7}}, 2, 2, 4, true, false, {{2, 4}, {5, 7}}, 4, 4},
      {"ctrl on the only row empties", {{2, 3}}, 2, 2, 2, true, false, {}, 2, 2},
      {"ctrl adds", {{2, 3}}, 2, 2, 5, true, false, {{2, 3}, {5, 6}}, 5, 5},
      {"ctrl next to a range merges", {{2, 3}}, 2, 2, 3, true, false, {{2, 4}}, 3, 3},
      {"shift down from the anchor", {{4, 5}}, 4, 4, 9, false, true, {{4, 10}}, 9, 4},
      {"shift up from the anchor", {{4, 5}}, 4, 4, 1, false, true, {{1, 5}}, 1, 4},
      {"shift drops other ranges", {{20, 30}, {4, 5}}, 4, 4, 9, false, true, {{4, 10}}, 9, 4},
      {"ctrl-shift keeps other ranges", {{20, 30}, {4, 5}}, 4, 4, 9, true, true, {{4, 10}, {20, 30}}, 9, 4},
      {"shift without anchor uses the current row", {}, 6, std::nullopt, 8, false, true, {{6, 9}}, 8,
       std::nullopt},
      {"shift with neither selects the row", {}, std::nullopt, std::nullopt, 8, false, true, {{8, 9}}, 8,
       std::nullopt},
      {"click past the end changes nothing", {{2, 7}}, 3, 2, 100, false, false, {{2, 7}}, 3, 2},
      {"ctrl-shift past the end changes nothing", {{2, 7}}, 3, 2, 250, true, true, {{2, 7}}, 3, 2},
  };
  for (const ClickCase& c : cases) {
    RowSelection s = make(c.before);
    // Copies, because the cases are const and the click writes to both.
    std::optional<RowIndex> current = c.current, anchor = c.anchor;
    click_select_row(SelectionFields{s, current, anchor}, rows, c.row, c.ctrl, c.shift);
    EXPECT_EQ(of(s), c.want) << c.what << ": got " << show(of(s));
    EXPECT_EQ(current, c.want_current) << c.what;
    EXPECT_EQ(anchor, c.want_anchor) << c.what;
  }
}

}  // namespace
}  // namespace nv
