// The pointer rules of the results table as plain frames of input.
#include "ui/table/table_pointer.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

using Kind = PointerTarget::Kind;

// Rows 0..9 with entries 100..109; the pointer is fed frame by frame.
struct Table {
  std::vector<EntryId> ids{100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
  RowSelection selection;
  PointerMemory memory;
  std::optional<EntryId> drag_press;
  bool drag_started = false;
  double time = 0;
  bool down[2] = {};
  Point2 pos;

  // One frame with the pointer at (x, y) over `target` and the buttons as given.
  ResultsTableOutput frame(float x, float y, PointerTarget target, bool primary, bool secondary = false,
                           bool ctrl = false) {
    PointerFrame f;
    f.pos = Point2{x, y};
    f.target = target;
    bool now[2] = {primary, secondary};
    for (int b = 0; b < 2; ++b) {
      f.down[b] = now[b];
      f.pressed[b] = now[b] && !down[b];
      f.released[b] = !now[b] && down[b];
      down[b] = now[b];
    }
    f.any_down = primary || secondary;
    f.time = time;
    f.ctrl = ctrl;
    time += 0.05;
    ResultsTableOutput out;
    out.drag_press = drag_press;
    out.drag_started = drag_started;
    handle_table_pointer(f, PointerRows{&ids, &selection}, memory, out);
    drag_press = out.drag_press;
    drag_started = out.drag_started;
    return out;
  }
  static PointerTarget row(RowIndex r) { return PointerTarget{Kind::row, r}; }
};

TEST(TablePointer, ClickActsOnReleaseOnThePressedRow) {
  Table t;
  EXPECT_FALSE(t.frame(10, 30, Table::row(1), true).click);
  ResultsTableOutput up = t.frame(12, 31, Table::row(1), false, false, /*ctrl=*/true);
  ASSERT_TRUE(up.click);
  EXPECT_EQ(*up.click, (RowClick{1, true, false}));
  EXPECT_FALSE(up.open_request);
}

TEST(TablePointer, MovingSixPixelsMakesItNoClick) {
  Table t;
  t.frame(10, 30, Table::row(1), true);
  t.frame(10, 36, Table::row(1), true);
  EXPECT_FALSE(t.frame(10, 31, Table::row(1), false).click);
}

TEST(TablePointer, DoubleClickOpensOnTheSecondRelease) {
  Table t;
  t.frame(10, 30, Table::row(2), true);
  EXPECT_FALSE(t.frame(10, 30, Table::row(2), false).open_request);
  ResultsTableOutput second_press = t.frame(11, 30, Table::row(2), true);
  EXPECT_FALSE(second_press.open_request);  // not on the press
  ResultsTableOutput second = t.frame(11, 30, Table::row(2), false);
  ASSERT_TRUE(second.open_request);
  EXPECT_EQ(*second.open_request, 2u);
  EXPECT_EQ(second.click->row, 2u);
  // A third click starts a new pair.
  t.frame(11, 30, Table::row(2), true);
  EXPECT_FALSE(t.frame(11, 30, Table::row(2), false).open_request);
}

TEST(TablePointer, SlowOrSplitClicksAreNoDoubleClick) {
  Table t;
  t.frame(10, 30, Table::row(2), true);
  t.frame(10, 30, Table::row(2), false);
  t.time += 1.0;  // later than the double-click time
  t.frame(10, 30, Table::row(2), true);
  EXPECT_FALSE(t.frame(10, 30, Table::row(2), false).open_request);
  t.frame(10, 52, Table::row(3), true);  // another row
  EXPECT_FALSE(t.frame(10, 52, Table::row(3), false).open_request);
}

TEST(TablePointer, DragStartsOnlyFromASelectedRowPastSixPixels) {
  Table t;
  // Unselected row: a press and drag starts nothing, and the release is no click.
  t.frame(10, 30, Table::row(1), true);
  EXPECT_FALSE(t.frame(10, 50, Table::row(1), true).drag_request);
  EXPECT_FALSE(t.frame(10, 50, Table::row(2), false).click);

  // Select it (click), then press and drag.
  add_selection_range(t.selection, 1, 2);
  t.frame(10, 30, Table::row(1), true);
  EXPECT_EQ(t.drag_press, 101u);
  EXPECT_FALSE(t.frame(15, 30, Table::row(1), true).drag_request);  // 5 px
  ResultsTableOutput out = t.frame(16, 30, Table::row(1), true);     // 6 px
  ASSERT_TRUE(out.drag_request);
  EXPECT_EQ(*out.drag_request, 1u);
  EXPECT_TRUE(t.drag_started);
  // One press, one drag-out.
  EXPECT_FALSE(t.frame(40, 80, Table::row(3), true).drag_request);
  // Release clears the press memory.
  t.frame(40, 80, Table::row(3), false);
  EXPECT_FALSE(t.drag_press);
  EXPECT_FALSE(t.drag_started);
}

TEST(TablePointer, SecondaryClickKeepsAMultiSelection) {
  Table t;
  add_selection_range(t.selection, 2, 6);
  t.frame(10, 80, Table::row(4), false, true);
  ResultsTableOutput on_selected = t.frame(10, 80, Table::row(4), false, false);
  EXPECT_FALSE(on_selected.click);  // the selection stays as it is
  ASSERT_TRUE(on_selected.context_menu);
  EXPECT_EQ(on_selected.context_menu->row, 4u);

  t.frame(10, 170, Table::row(8), false, true);
  ResultsTableOutput on_other = t.frame(10, 170, Table::row(8), false, false);
  ASSERT_TRUE(on_other.click);
  EXPECT_EQ(*on_other.click, (RowClick{8, false, false}));  // that row alone
  EXPECT_EQ(on_other.context_menu->row, 8u);
}

TEST(TablePointer, ArrowClickTogglesTheGroupWithoutSelecting) {
  Table t;
  PointerTarget arrow{Kind::arrow, 3};
  t.frame(5, 70, arrow, true);
  ResultsTableOutput out = t.frame(5, 70, arrow, false);
  ASSERT_TRUE(out.group_toggle);
  EXPECT_EQ(*out.group_toggle, (GroupToggle{3, GroupToggleMode::toggle}));
  EXPECT_FALSE(out.click);
}

TEST(TablePointer, PressOutsideTheRowsDoesNothing) {
  Table t;
  t.frame(10, 300, PointerTarget{}, true);
  ResultsTableOutput out = t.frame(10, 300, Table::row(1), false);
  EXPECT_FALSE(out.click);
  EXPECT_FALSE(out.group_toggle);
}

}  // namespace
}  // namespace nv
