// The table's keys as plain functions: which presses make which flags, where
// a move lands, what a Shift move selects, which group Left collapses and how
// the recent-searches list cycles.
#include "ui/table/result_keys.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/shell/key_codes.h"
#include "ui/window/drag_out_rule.h"
#include "ui/window/input_queries.h"

namespace nv {
namespace {

using Ids = std::vector<EntryId>;
using kit::KeyMods;
using kit::KeyPress;

constexpr KeyMods kCtrl{.ctrl = true};
constexpr KeyMods kShift{.shift = true};
constexpr KeyMods kCtrlShift{.ctrl = true, .shift = true};

KeyPress press(int key, KeyMods mods = {}, bool repeat = false) { return {key, mods, repeat}; }

// The presses go through a real FrameInput as those of a single frame, so what is tested is the
// reading the table itself relies on.
ResultKeys keys_of(std::vector<KeyPress> presses) {
  kit::FrameInput input;
  input.begin_frame(std::move(presses));
  return read_result_keys(input);
}

TEST(ResultKeys, PressesMakeTheirFlags) {
  // The whole set of flags is compared, so a flag not named in a case must be false. Shift is
  // reported only beside a move: Shift+Up sets it, Shift+Enter does not.
  struct Case {
    const char* what;
    std::vector<KeyPress> presses;
    ResultKeys want;
  } cases[] = {
      {"Down", {press(keys::kDown)}, {.down = true}},
      {"a held Down's repeat", {press(keys::kDown, {}, true)}, {.down = true}},
      {"Shift+Up extends", {press(keys::kUp, kShift)}, {.up = true, .shift = true}},
      {"keypad Enter", {press(keys::kKeypadEnter)}, {.enter = true}},
      {"Home alone is no move", {press(keys::kHome)}, {}},
      {"Ctrl+Home", {press(keys::kHome, kCtrl)}, {.top = true}},
      {"Ctrl+Shift+End extends to the bottom", {press(keys::kEnd, kCtrlShift)}, {.bottom = true, .shift = true}},
      {"Super+C copies as Ctrl+C", {press(keys::kC, {.super = true})}, {.copy = true}},
      {"C alone is typing", {press(keys::kC)}, {}},
      {"Ctrl+A", {press(keys::kA, kCtrl)}, {.select_all = true}},
      {"F5", {press(keys::kF5)}, {.refresh = true}},
      {"Ctrl+F", {press(keys::kF, kCtrl)}, {.find = true}},
      {"Ctrl+Shift+F is Advanced Search, not find", {press(keys::kF, kCtrlShift)}, {}},
      {"Shift on a key that is no move extends nothing", {press(keys::kEnter, kShift)}, {.enter = true}},
      {"Left and Right", {press(keys::kLeft), press(keys::kRight)}, {.left = true, .right = true}},
  };
  for (const Case& c : cases) EXPECT_EQ(keys_of(c.presses), c.want) << c.what;
}

TEST(ResultKeys, TakenKeysAreGoneForLaterReaders) {
  kit::FrameInput input;
  input.begin_frame({press(keys::kDown), press(keys::kEnter), press(keys::kA, kCtrl)});
  // Flags lead back to their keys: down takes the Down press and select_all the Ctrl+A press.
  // Enter was not among the flags given, so it is still there for the next reader.
  take_result_keys(input, ResultKeys{.down = true, .select_all = true});
  EXPECT_EQ(read_result_keys(input), (ResultKeys{.enter = true}));
  input.take(keys::kEnter);
  EXPECT_EQ(read_result_keys(input), ResultKeys{});
}

TEST(ResultKeys, MoveTargets) {
  // An empty target means that no move key was pressed, which differs from a move that stays on
  // its row, such as Down on the last one.
  const std::optional<RowIndex> none;
  struct Case {
    const char* what;
    ResultKeys keys;
    std::optional<RowIndex> current;
    RowIndex rows;
    std::optional<RowIndex> want;
  } cases[] = {
      {"no move key", {.enter = true}, 3, 12, none},
      {"Down", {.down = true}, 3, 12, 4},
      {"Down on the last row stays", {.down = true}, 11, 12, 11},
      {"Up on the first row stays", {.up = true}, 0, 12, 0},
      {"Page Down from 5 of 12", {.page_down = true}, 5, 12, 11},
      {"Page Down by 20", {.page_down = true}, 5, 100, 25},
      {"Page Up from 5", {.page_up = true}, 5, 12, 0},
      {"Page Up by 20", {.page_up = true}, 50, 100, 30},
      {"Page Up from exactly 20", {.page_up = true}, 20, 100, 0},
      {"Down and Up in one frame move up", {.down = true, .up = true}, 5, 12, 4},
      {"Page Down with Ctrl+End goes to the last row", {.page_down = true, .bottom = true}, 5, 12, 11},
      {"Page Down counts from the current row, not from Down's target", {.down = true, .page_down = true}, 0, 100, 20},
      {"Ctrl+Home", {.top = true}, 7, 12, 0},
      {"without a current row Down starts at the top", {.down = true}, none, 12, 0},
      {"without a current row Up too", {.up = true}, none, 12, 0},
      {"without a current row Page Down too", {.page_down = true}, none, 12, 0},
      {"without a current row Ctrl+End still ends at the bottom", {.bottom = true}, none, 12, 11},
      // The rows were rebuilt shorter: the current row counts as the last.
      {"a stale current row: Down stays on the last", {.down = true}, 40, 12, 11},
      {"a stale current row: Up goes above the last", {.up = true}, 40, 12, 10},
      {"a stale current row: Page Up counts from the last", {.page_up = true}, 400, 30, 9},
      {"one row", {.page_down = true}, 0, 1, 0},
  };
  // Each key counts from the current row and not from another key's target: Down and Up from 5
  // give 4, not 5. A page is 20 rows, cut off at both ends: 5 + 20 in 12 rows lands on 11, and 5 -
  // 20 on 0. A stale current row is first brought to the last one, so Page Up from 400 in 30 rows
  // starts at 29 and gives 9.
  for (const Case& c : cases) EXPECT_EQ(key_move_target(c.keys, c.current, c.rows), c.want) << c.what;
}

struct SelectionState {
  RowSelection selection;
  std::optional<RowIndex> current, anchor;
  // The bundle refers to this object's own members: moves made through a temporary bundle show up
  // in the object afterwards. It must therefore not outlive the object.
  SelectionFields fields() { return SelectionFields{selection, current, anchor}; }
  std::vector<RowRange> ranges() const { return {selection.ranges().begin(), selection.ranges().end()}; }
};

TEST(ResultKeys, ShiftMovesExtendFromTheAnchor) {
  SelectionState s;
  s.current = 2;
  s.anchor = 2;
  // This is the state a plain move to row 2 leaves: the row is current, it is the anchor, and it
  // is selected alone.
  add_selection_range(s.selection, 2, 3);
  // The range is made anew from the anchor at each step, while the anchor stays at 2 and the
  // current row follows the target. The last target, 5, gives rows 2 to 5, which is the half-open
  // range 2 to 6.
  for (RowIndex target : {3, 4, 5}) move_to_row(s.fields(), target, /*extend=*/true);  // Shift+Down three times
  EXPECT_EQ(s.ranges(), (std::vector<RowRange>{{2, 6}}));
  EXPECT_EQ(s.anchor, 2u);
  EXPECT_EQ(s.current, 5u);

  move_to_row(s.fields(), 0, /*extend=*/true);  // back above the anchor
  // Above the anchor the range turns round: it runs from the target 0 up to and including row 2.
  // Rows 3 to 5 of the earlier range are no longer selected.
  EXPECT_EQ(s.ranges(), (std::vector<RowRange>{{0, 3}}));

  move_to_row(s.fields(), 7, /*extend=*/false);  // a plain move drops the range
  EXPECT_EQ(s.ranges(), (std::vector<RowRange>{{7, 8}}));
  EXPECT_EQ(s.anchor, 7u);
  EXPECT_EQ(s.current, 7u);
}

TEST(ResultKeys, ShiftMoveWithoutAnAnchorKeepsItsStart) {
  SelectionState s;
  s.current = 4;  // a current row without an anchor (a remapped result)
  // The first extending move makes the current row 4 the anchor. Without that, the second move
  // would start from 5, by then the current row, and lose row 4.
  move_to_row(s.fields(), 5, true);
  move_to_row(s.fields(), 6, true);
  EXPECT_EQ(s.ranges(), (std::vector<RowRange>{{4, 7}}));
  EXPECT_EQ(s.anchor, 4u);

  SelectionState fresh;  // neither: the range starts at the target
  move_to_row(fresh.fields(), 3, true);
  EXPECT_EQ(fresh.ranges(), (std::vector<RowRange>{{3, 4}}));
}

TEST(ResultKeys, LeftFromALocationRowFindsItsGroupHeader) {
  // Rows: 10, head 20 with locations 21 22 23, head 30 with 31 32, 40.
  auto groups = std::make_shared<GroupInfo>();
  groups->groups[20] = {21, 22, 23};
  groups->groups[30] = {31, 32};
  SharedIds rows = std::make_shared<const Ids>(Ids{10, 20, 21, 22, 23, 30, 31, 32, 40});
  // The set holds row numbers, not entry ids: rows 2 to 4 show entries 21 to 23, and rows 6 and 7
  // show 31 and 32.
  RowIndexSet members{2, 3, 4, 6, 7};
  const RowsView view(rows, members, groups.get());
  struct Case {
    RowIndex row;
    std::optional<RowIndex> want;
  } cases[] = {
      {4, 1},             // the third location row of the first group
      {2, 1},
      {7, 5},             // a location row of the second group
      {0, std::nullopt},  // no location row
      {1, std::nullopt},  // the header itself: Left collapses it directly
      {8, std::nullopt},
  };
  // From a location row the search goes upwards to the nearest row that heads a group: 4, 3, 2,
  // then the header on 1. A row outside the member set has no answer, even if a group stands above
  // it, as for row 8.
  for (const Case& c : cases) EXPECT_EQ(group_header_above(view, c.row), c.want) << c.row;

  // A member set that names a row past the end (rows rebuilt shorter) walks
  // only the rows that exist.
  RowIndexSet stale{2, 3, 4, 50};
  // Row 50 passes as a member but does not exist, so the walk begins among the nine real rows.
  // Entries 40, 32 and 31 head no group, and the first that does is 30 on row 5.
  EXPECT_EQ(group_header_above(RowsView(rows, stale, groups.get()), 50), 5u);
}

TEST(ResultKeys, RecentListCycles) {
  using S = RecentListState;
  const std::optional<std::size_t> none;
  struct Case {
    const char* what;
    S state;
    std::size_t matching;
    bool down, up;
    S want;
    // This tells whether the list made use of the arrow. It is false where the state stays as it
    // was, so a caller can leave the key to others.
    bool used;
  } cases[] = {
      {"closed: Down opens on the first", {false, none}, 3, true, false, {true, 0}, true},
      {"closed: Up does nothing", {false, none}, 3, false, true, {false, none}, false},
      {"closed without entries", {false, none}, 0, true, false, {false, none}, false},
      {"open: Down from nothing", {true, none}, 3, true, false, {true, 0}, true},
      {"open: Down from the third wraps to the first", {true, 2}, 3, true, false, {true, 0}, true},
      {"open: Up from nothing takes the last", {true, none}, 3, false, true, {true, 2}, true},
      {"open: Up from the first wraps to the last", {true, 0}, 3, false, true, {true, 2}, true},
      {"open: Down and Up together: Down", {true, 1}, 3, true, true, {true, 2}, true},
      {"open: a highlight past a shorter list", {true, 7}, 3, false, true, {true, 0}, true},
      {"open without entries", {true, 1}, 0, true, false, {true, 1}, false},
  };
  for (const Case& c : cases) {
    // The highlight wraps round the matching entries: with three of them, Down from 2 gives 0 and
    // Up from 0 gives 2. A highlight of 7 left from a longer list wraps too: 7 modulo 3 is 1, and
    // one up from there is 0. With no matching entry nothing changes, open or closed.
    const RecentListMove m = recent_list_arrow(c.state, c.matching, c.down, c.up);
    EXPECT_EQ(m.state, c.want) << c.what;
    EXPECT_EQ(m.used, c.used) << c.what;
  }
}

TEST(DragOut, AtMostTenThousandRowsAndNoGroupHeader) {
  EXPECT_EQ(drag_out_refusal(1, false), std::nullopt);
  // Ten thousand rows are still allowed; the refusal starts with one more. An empty result means
  // that the drag may go ahead.
  EXPECT_EQ(drag_out_refusal(10'000, false), std::nullopt);
  EXPECT_EQ(drag_out_refusal(10'001, false), "Select at most 10,000 items for one drag");
  EXPECT_EQ(drag_out_refusal(2, true), "Expand the group and choose a location");
  // Both reasons apply here, and the one about the number of rows is given first.
  EXPECT_EQ(drag_out_refusal(10'001, true), "Select at most 10,000 items for one drag");
}

TEST(DragOut, WaitIsGivenUpForAnyOfItsReasons) {
  // This is the one state in which the wait goes on: the button is down and nothing else has
  // happened. The cases with a further flag add just one to it, so each of them is shown to be
  // enough by itself.
  const DragWaitInput held{.primary_down = true};
  EXPECT_FALSE(drag_wait_cancelled(held));
  EXPECT_TRUE(drag_wait_cancelled(DragWaitInput{}));  // the button is not held
  EXPECT_TRUE(drag_wait_cancelled(DragWaitInput{.primary_down = true, .primary_released = true}));
  EXPECT_TRUE(drag_wait_cancelled(DragWaitInput{.primary_down = true, .escape_pressed = true}));
  EXPECT_TRUE(drag_wait_cancelled(DragWaitInput{.primary_down = true, .close_requested = true}));
}

}  // namespace
}  // namespace nv
