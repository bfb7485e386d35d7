/*
 * Checks how expanding and collapsing groups turns a list of result ids into table rows, and what
 * that does to state tied to row numbers. A test fills a Rows value, passes its fields() to
 * rebuild_result_rows or toggle_group_expansion, and then reads the row list, member rows,
 * selection and current row back from the same value. Tests that start from grouped() have their
 * rows built already, while one that fills Rows by hand must call rebuild_result_rows before it
 * looks at them.
 */
#include "ui/table/result_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nv {
namespace {

using Ids = std::vector<EntryId>;

// The list is const and shared by pointer, so a test can tell by address whether the rows are the
// result list itself or a new one.
SharedIds ids(Ids v) { return std::make_shared<const Ids>(std::move(v)); }

// The application object's row fields, for one test.
struct Rows {
  SharedIds display_ids;
  std::shared_ptr<GroupInfo> groups;
  EntryIdSet expanded_groups;
  SharedIds result_rows;
  RowIndexSet member_rows;
  RowSelection selection;
  std::optional<RowIndex> current_row, anchor_row;
  RowCache row_cache;

  // The returned struct refers back to these members, which is how a toggle's changes become
  // visible here. It also holds the raw groups pointer, so take it anew for each call.
  GroupRowsFields fields() {
    return GroupRowsFields{display_ids, groups.get(), expanded_groups, result_rows, member_rows,
                           selection,   current_row,  anchor_row,      row_cache};
  }
  RowsView view() const { return RowsView(result_rows, member_rows, groups.get()); }
  // A null list reads as empty, so a failed rebuild shows as a mismatch and not as a null
  // dereference.
  Ids rows() const { return result_rows ? *result_rows : Ids{}; }
};

// Result 10, 20, 30, 40: 10 heads a group of three (in group order, the
// representative first: 10, 12, 11), 30 a group of two (30, 31).
Rows grouped() {
  Rows r;
  r.display_ids = ids({10, 20, 30, 40});
  r.groups = std::make_shared<GroupInfo>();
  r.groups->groups[10] = {10, 12, 11};
  r.groups->groups[30] = {30, 31};
  rebuild_result_rows(r.fields());
  return r;
}

TEST(ResultRows, WithNothingExpandedTheRowsAreTheResultListItself) {
  Rows r = grouped();
  // Compares addresses, not contents: without an expanded group the ids are shared and not copied.
  EXPECT_EQ(r.result_rows.get(), r.display_ids.get());
  EXPECT_TRUE(r.member_rows.empty());
  EXPECT_EQ(row_entry(r.view(), 0), (RowEntry{true, 10}));
  EXPECT_EQ(row_entry(r.view(), 1), (RowEntry{false, 20}));
  EXPECT_EQ(row_entry(r.view(), 4), (RowEntry{}));  // past the end: no entry, no header
}

TEST(ResultRows, StaleExpandedGroupsWithoutGroupingChangeNothing) {
  Rows r;
  r.display_ids = ids({10, 20, 30});
  r.expanded_groups = {10, 30};  // from an earlier grouped search
  rebuild_result_rows(r.fields());
  EXPECT_EQ(r.result_rows.get(), r.display_ids.get());
  EXPECT_FALSE(r.view().is_group_header(0));
  EXPECT_FALSE(toggle_group_expansion(r.fields(), 0, GroupToggleMode::toggle));
}

TEST(ResultRows, ExpandingAGroupOfThreeAtRowZero) {
  Rows r = grouped();
  // Selects rows 1 and 2. Like the current row and the cached record, they use the old numbering,
  // where row 1 is entry 20; after the toggle row 1 is a location of 10, so keeping them would
  // point at the wrong entries.
  add_selection_range(r.selection, 1, 3);
  r.current_row = 2;
  r.row_cache.put(1, RowRecord{});
  ASSERT_TRUE(toggle_group_expansion(r.fields(), 0, GroupToggleMode::toggle));
  // The header stays at row 0 and all three ids of the group follow it, so 10 appears twice and 20
  // moves from row 1 to row 4.
  EXPECT_EQ(r.rows(), (Ids{10, 10, 12, 11, 20, 30, 40}));
  EXPECT_EQ(r.member_rows, (RowIndexSet{1, 2, 3}));
  EXPECT_TRUE(r.selection.empty());
  EXPECT_EQ(r.current_row, 0u);
  EXPECT_EQ(r.anchor_row, 0u);
  EXPECT_TRUE(r.row_cache.empty());
  // The header keeps being a header; its location rows are not.
  EXPECT_TRUE(r.view().is_group_header(0));
  EXPECT_EQ(row_entry(r.view(), 1), (RowEntry{false, 10}));  // the representative's own location
  EXPECT_EQ(row_entry(r.view(), 2), (RowEntry{false, 12}));
  EXPECT_TRUE(r.view().is_group_header(5));
}

TEST(ResultRows, CollapsingFromLocationRows) {
  struct Case {
    const char* what;
    RowIndex row;
    GroupToggleMode mode;
    bool changes;
  };
  // With group 10 expanded, rows 0 and 1 both hold the key 10, so either can collapse it. Rows 2
  // and 3 hold 12 and 11, which head no group.
  const Case cases[] = {
      {"mode 0 on another location row", 2, GroupToggleMode::collapse, false},
      {"mode 2 on another location row", 3, GroupToggleMode::toggle, false},
      {"mode 0 on the representative's own location", 1, GroupToggleMode::collapse, true},
      {"mode 0 on the header", 0, GroupToggleMode::collapse, true},
      {"a plain row", 4, GroupToggleMode::toggle, false},
      {"a row past the end", 7, GroupToggleMode::toggle, false},
  };
  for (const Case& c : cases) {
    Rows r = grouped();
    ASSERT_TRUE(toggle_group_expansion(r.fields(), 0, GroupToggleMode::expand));
    // Added after the expansion, because a successful toggle clears the selection. The count of 1
    // below then proves that a refused toggle left it alone.
    add_selection_range(r.selection, 4, 5);
    EXPECT_EQ(toggle_group_expansion(r.fields(), c.row, c.mode), c.changes) << c.what;
    if (c.changes) {
      EXPECT_EQ(r.rows(), (Ids{10, 20, 30, 40})) << c.what;
      EXPECT_EQ(r.current_row, 0u) << c.what;
      EXPECT_TRUE(r.selection.empty()) << c.what;
    } else {
      EXPECT_EQ(r.rows().size(), 7u) << c.what;
      EXPECT_EQ(r.selection.count(), 1u) << c.what;
    }
  }
}

TEST(ResultRows, ExpandIsIdempotentAndSecondGroupShiftsTheRest) {
  Rows r = grouped();
  ASSERT_TRUE(toggle_group_expansion(r.fields(), 2, GroupToggleMode::expand));
  // A repeated expand still returns true, although the rows stay as they were.
  ASSERT_TRUE(toggle_group_expansion(r.fields(), 2, GroupToggleMode::expand));
  EXPECT_EQ(r.rows(), (Ids{10, 20, 30, 30, 31, 40}));
  EXPECT_EQ(r.current_row, 2u);
  ASSERT_TRUE(toggle_group_expansion(r.fields(), 0, GroupToggleMode::toggle));
  EXPECT_EQ(r.rows(), (Ids{10, 10, 12, 11, 20, 30, 30, 31, 40}));
  // The three rows inserted for group 10 push header 30 from row 2 to 5 and its locations from 3
  // and 4 to 6 and 7.
  EXPECT_EQ(r.member_rows, (RowIndexSet{1, 2, 3, 6, 7}));
  EXPECT_EQ(r.current_row, 0u);
}

TEST(ResultRows, SelectionWithAGroupHeader) {
  Rows r = grouped();
  ASSERT_TRUE(toggle_group_expansion(r.fields(), 0, GroupToggleMode::expand));
  // Rows: 0 header 10, 1-3 locations, 4 plain 20, 5 header 30, 6 plain 40.
  struct Case {
    std::vector<RowRange> ranges;
    bool want;
  };
  const Case cases[] = {
      {{{1, 5}}, false},             // locations and a plain row
      {{{0, 1}}, true},              // the expanded header itself
      {{{6, 7}, {5, 6}}, true},      // the collapsed header 30
      {{{6, 50}}, false},            // rows past the end are skipped
      {{}, false},
  };
  for (const Case& c : cases) {
    RowSelection s;
    // Touching ranges merge, so {6, 7} and {5, 6} become rows 5 and 6, and one header among them
    // is enough.
    for (const RowRange& range : c.ranges) add_selection_range(s, range.start, range.end);
    EXPECT_EQ(selection_has_group_header(r.view(), s), c.want) << c.ranges.size();
  }
}

}  // namespace
}  // namespace nv
