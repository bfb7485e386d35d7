// The window's keys over the application object, one frame of presses at a
// time: moves and Shift ranges, groups, the search box's list, Enter, copy,
// Select All, the dialog chords, and the frames in which keys must not act.
#include "ui/actions/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "kit/headless_context.h"
#include "ui/actions/apply_command.h"
#include "ui/actions/results_table_step.h"
#include "ui/panels/dialog_steps.h"
#include "ui/shell/key_codes.h"
#include "ui/state/fake_host.h"
#include "ui/state/main_app.h"

namespace nv {
namespace {

using Ids = std::vector<EntryId>;
using kit::KeyMods;
using kit::KeyPress;
using Ranges = std::vector<RowRange>;

constexpr KeyMods kCtrl{.ctrl = true};
constexpr KeyMods kShift{.shift = true};
constexpr KeyMods kCtrlShift{.ctrl = true, .shift = true};

KeyPress press(int key, KeyMods mods = {}) { return {key, mods, false}; }

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { (void)take_dialog_chords(); }

  // `n` plain rows, entries 100, 101, ...
  void show_rows(std::size_t n) {
    Ids ids(n);
    for (std::size_t i = 0; i < n; ++i) ids[i] = static_cast<EntryId>(100 + i);
    app.results.display_ids = std::make_shared<const Ids>(std::move(ids));
    app.results.result_rows = app.results.display_ids;
  }
  void place(std::optional<RowIndex> current, std::optional<RowIndex> anchor = std::nullopt) {
    app.results.current_row = current;
    app.results.anchor_row = anchor;
    app.results.selection.clear();
    if (current) add_selection_range(app.results.selection, *current, *current + 1);
  }

  // One frame of presses. Every press also goes through the chord record, as
  // the window's key callback sends it there. Gives the commands the keys gave.
  std::vector<CommandId> frame(std::vector<KeyPress> presses, KeyFocus focus = {}) {
    for (const KeyPress& p : presses) note_dialog_chord(p.key, p.mods);
    input.begin_frame(std::move(presses));
    std::vector<CommandId> given;
    outcome = handle_keyboard(app, input, focus, take_dialog_chords(), [&](const Command& c) {
      given.push_back(c.id);
      apply_command(app, host, c);
    });
    return given;
  }

  Ranges ranges() const {
    return Ranges(app.results.selection.ranges().begin(), app.results.selection.ranges().end());
  }

  MainApp app;
  test::FakeHost host;
  kit::FrameInput input;
  KeyboardOutcome outcome;
};

TEST_F(Keyboard, MovesAsATable) {
  const std::optional<RowIndex> none;
  struct Case {
    const char* what;
    std::size_t rows;
    std::optional<RowIndex> current;
    std::vector<KeyPress> presses;
    RowIndex want;
  } cases[] = {
      {"Down on the last row stays on it", 12, 11, {press(keys::kDown)}, 11},
      {"Page Down from row 5 of 12", 12, 5, {press(keys::kPageDown)}, 11},
      {"Page Down moves 20 rows", 100, 5, {press(keys::kPageDown)}, 25},
      {"Page Up from row 5", 12, 5, {press(keys::kPageUp)}, 0},
      {"Page Up moves 20 rows", 100, 60, {press(keys::kPageUp)}, 40},
      {"Down and Up in one frame move up", 12, 5, {press(keys::kDown), press(keys::kUp)}, 4},
      {"Page Down with Ctrl+End", 12, 5, {press(keys::kPageDown), press(keys::kEnd, kCtrl)}, 11},
      {"Ctrl+Home", 12, 9, {press(keys::kHome, kCtrl)}, 0},
      {"Down without a current row", 12, none, {press(keys::kDown)}, 0},
      {"a current row past the rebuilt rows", 12, 30, {press(keys::kUp)}, 10},
  };
  for (const Case& c : cases) {
    show_rows(c.rows);
    place(c.current, c.current);
    frame(c.presses);
    EXPECT_EQ(app.results.current_row, c.want) << c.what;
    EXPECT_EQ(app.results.anchor_row, c.want) << c.what;
    EXPECT_EQ(ranges(), (Ranges{{c.want, c.want + 1}})) << c.what;
    EXPECT_EQ(app.results.scroll_to_row, c.want) << c.what;
    EXPECT_FALSE(input.pressed(keys::kDown) || input.pressed(keys::kUp)) << c.what << ": moves are taken";
  }
}

TEST_F(Keyboard, ShiftDownThreeTimesFromTheAnchor) {
  show_rows(12);
  place(2, 2);
  for (int i = 0; i < 3; ++i) frame({press(keys::kDown, kShift)});
  EXPECT_EQ(ranges(), (Ranges{{2, 6}}));
  EXPECT_EQ(app.results.anchor_row, 2u);
  EXPECT_EQ(app.results.current_row, 5u);
}

TEST_F(Keyboard, RowsLeftPastTheEndByARebuildAreBroughtBackBeforeAMove) {
  // A projection or a collapsed group rebuilt the rows shorter (12 now) and
  // left the current and anchor rows where they were.
  const std::optional<RowIndex> none;
  struct Case {
    const char* what;
    std::optional<RowIndex> current, anchor;
    std::vector<KeyPress> presses;
    Ranges want;
    RowIndex want_current;
    std::optional<RowIndex> want_anchor;
  } cases[] = {
      {"Shift+Up from both past the end", 30, 25, {press(keys::kUp, kShift)}, {{10, 12}}, 10, 11},
      {"Shift+Up from an anchor past the end", 5, 40, {press(keys::kUp, kShift)}, {{4, 12}}, 4, 11},
      {"Shift+Ctrl+Home from a current row past the end without an anchor",
       30,
       none,
       {press(keys::kHome, kCtrlShift)},
       {{0, 12}},
       0,
       11},
      {"Page Up counts from the last row", 300, 300, {press(keys::kPageUp)}, {{0, 1}}, 0, 0},
  };
  for (const Case& c : cases) {
    show_rows(12);
    app.results.selection.clear();
    app.results.current_row = c.current;
    app.results.anchor_row = c.anchor;
    frame(c.presses);
    EXPECT_EQ(ranges(), c.want) << c.what;
    EXPECT_EQ(app.results.current_row, c.want_current) << c.what;
    EXPECT_EQ(app.results.anchor_row, c.want_anchor) << c.what;
  }

  // Left and Right on a current row that no longer exists change nothing.
  app.results.display_ids = std::make_shared<const Ids>(Ids{10, 20, 30});
  auto groups = std::make_shared<GroupInfo>();
  groups->groups[20] = {21, 22};
  app.results.group_info = groups;
  app.results.expanded_groups = {20};
  rebuild_result_rows(group_rows_fields(app.results));
  app.results.current_row = 9;
  app.results.anchor_row = 9;
  frame({press(keys::kLeft)});
  frame({press(keys::kRight)});
  EXPECT_EQ(app.results.result_rows->size(), 5u);
  EXPECT_EQ(app.results.current_row, 9u);
}

TEST_F(Keyboard, AMoveTellsARunningDragPreparationAndLeavesAFocusedWidget) {
  show_rows(5);
  place(1, 1);
  app.channels.drag_prepare_result = std::make_shared<DragResultChannel>();
  frame({press(keys::kDown)}, KeyFocus{.any_widget = true});
  EXPECT_TRUE(app.results.drag_cancel_requested);
  EXPECT_TRUE(outcome.release_search_box_focus);
}

TEST_F(Keyboard, LeftAndRightOnGroups) {
  // Rows of a result with the group of 20 expanded: 10, 20, 21, 22, 23, 30.
  app.results.display_ids = std::make_shared<const Ids>(Ids{10, 20, 30});
  auto groups = std::make_shared<GroupInfo>();
  groups->groups[20] = {21, 22, 23};
  app.results.group_info = groups;
  app.results.expanded_groups = {20};
  rebuild_result_rows(group_rows_fields(app.results));
  ASSERT_EQ(*app.results.result_rows, (Ids{10, 20, 21, 22, 23, 30}));

  place(4, 4);  // the third location row
  EXPECT_TRUE(frame({press(keys::kLeft)}).empty());
  EXPECT_EQ(*app.results.result_rows, (Ids{10, 20, 30}));
  EXPECT_EQ(app.results.current_row, 1u);
  EXPECT_TRUE(app.results.selection.empty());

  frame({press(keys::kRight)});  // on the header again
  EXPECT_EQ(app.results.result_rows->size(), 6u);

  place(5, 5);  // a plain row: Left changes nothing
  frame({press(keys::kLeft)});
  EXPECT_EQ(app.results.result_rows->size(), 6u);
  EXPECT_EQ(app.results.current_row, 5u);

  // Left and Right end the frame's keys, and wait while a widget has the focus.
  place(1, 1);
  frame({press(keys::kLeft), press(keys::kDown)});
  EXPECT_EQ(app.results.result_rows->size(), 3u);
  EXPECT_EQ(app.results.current_row, 1u);
  frame({press(keys::kRight)}, KeyFocus{.any_widget = true});
  EXPECT_EQ(app.results.result_rows->size(), 3u);
  EXPECT_TRUE(input.pressed(keys::kRight)) << "left for the focused widget";
}

TEST_F(Keyboard, EnterCopyAndSelectAll) {
  show_rows(6);
  place(2, 2);
  EXPECT_EQ(frame({press(keys::kEnter)}), (std::vector<CommandId>{CommandId::open}));

  // Ctrl+C with Ctrl+A: the old selection is copied, then everything selected.
  EXPECT_EQ(frame({press(keys::kC, kCtrl), press(keys::kA, kCtrl)}),
            (std::vector<CommandId>{CommandId::copy_full_name, CommandId::select_all}));
  EXPECT_EQ(ranges(), (Ranges{{0, 6}}));
  EXPECT_EQ(app.results.current_row, 2u) << "Select All keeps the current row";
  EXPECT_EQ(app.results.anchor_row, 2u);

  // A focused widget copies its own text; Select All waits too.
  place(2, 2);
  EXPECT_TRUE(frame({press(keys::kC, kCtrl), press(keys::kA, kCtrl)}, KeyFocus{.any_widget = true}).empty());
  EXPECT_TRUE(input.pressed(keys::kC));
  EXPECT_EQ(ranges(), (Ranges{{2, 3}}));

  // Enter without a current row or selection opens nothing.
  place(std::nullopt);
  EXPECT_TRUE(frame({press(keys::kEnter)}).empty());
}

TEST_F(Keyboard, FindAndRefreshWorkWithoutRows) {
  show_rows(0);
  app.search.focus_search_box = false;
  EXPECT_EQ(frame({press(keys::kF, kCtrl), press(keys::kF5), press(keys::kA, kCtrl), press(keys::kDown)}),
            (std::vector<CommandId>{CommandId::refresh}));
  EXPECT_TRUE(app.search.focus_search_box);
  EXPECT_FALSE(app.results.current_row.has_value());
}

TEST_F(Keyboard, RefreshWorksFromTheSearchBox) {
  show_rows(3);
  place(1, 1);
  const KeyFocus box{.search_box = true, .any_widget = true};
  EXPECT_EQ(frame({press(keys::kF5)}, box), (std::vector<CommandId>{CommandId::refresh}));
  EXPECT_FALSE(input.pressed(keys::kF5)) << "the text field must not see it";
  EXPECT_EQ(app.results.current_row, 1u);
  // Other result keys still stay with the box.
  EXPECT_TRUE(frame({press(keys::kA, kCtrl), press(keys::kF, kCtrl)}, box).empty());
}

TEST_F(Keyboard, SearchBoxKeysBelongToTheBoxAndItsList) {
  app.settings.keep_history = true;
  app.search.history.entries = {{.query = "alpha", .filter = 3},
                                {.query = "beta", .case_sensitive = 1},
                                {.query = "gamma"}};
  show_rows(5);
  place(1, 1);
  const KeyFocus box{.search_box = true, .any_widget = true};

  // Closed list: Down opens it on the first entry; the rows do not move.
  EXPECT_TRUE(frame({press(keys::kDown)}, box).empty());
  EXPECT_TRUE(app.search.recent_open);
  EXPECT_EQ(app.search.recent_highlight, 0u);
  EXPECT_EQ(app.results.current_row, 1u);
  EXPECT_FALSE(input.pressed(keys::kDown)) << "the text field must not see it";

  frame({press(keys::kDown)}, box);
  frame({press(keys::kDown)}, box);
  EXPECT_EQ(app.search.recent_highlight, 2u);
  frame({press(keys::kDown)}, box);  // from the third back to the first
  EXPECT_EQ(app.search.recent_highlight, 0u);
  frame({press(keys::kUp)}, box);
  EXPECT_EQ(app.search.recent_highlight, 2u);

  // Ctrl+C and Ctrl+A stay for the text field.
  EXPECT_TRUE(frame({press(keys::kC, kCtrl), press(keys::kA, kCtrl)}, box).empty());
  EXPECT_TRUE(input.pressed(keys::kC));
  EXPECT_TRUE(input.pressed(keys::kA));
  EXPECT_EQ(ranges(), (Ranges{{1, 2}}));

  // Escape closes the list.
  frame({press(keys::kEscape)}, box);
  EXPECT_FALSE(app.search.recent_open);

  // Enter on a highlighted entry takes its text and flags and runs the search.
  frame({press(keys::kDown)}, box);
  frame({press(keys::kDown)}, box);  // "beta"
  const std::uint64_t sent = app.search.generation_sent;
  frame({press(keys::kEnter)}, box);
  EXPECT_EQ(app.search.search_text, "beta");
  EXPECT_EQ(app.search.match_options.case_sensitive, 1);
  EXPECT_FALSE(app.search.recent_open);
  EXPECT_FALSE(app.search.recent_highlight.has_value());
  EXPECT_FALSE(app.results.current_row.has_value());
  EXPECT_EQ(app.search.generation_sent, sent + 1);
  EXPECT_EQ(app.search.history.entries.front().query, "beta");

  // Enter with the list open and nothing highlighted runs the search again.
  app.search.recent_open = true;
  frame({press(keys::kEnter)}, box);
  EXPECT_FALSE(app.search.recent_open);
  EXPECT_EQ(app.search.generation_sent, sent + 2);
  EXPECT_FALSE(input.pressed(keys::kEnter));
}

TEST_F(Keyboard, CtrlHOpensTheRecentSearchesInTheBox) {
  app.search.focus_search_box = false;
  app.search.recent_highlight = 1;
  frame({press(keys::kH, kCtrl)});
  EXPECT_TRUE(app.search.focus_search_box);
  EXPECT_TRUE(app.search.recent_open);
  EXPECT_FALSE(app.search.recent_highlight.has_value());
  EXPECT_FALSE(input.pressed(keys::kH)) << "no widget sees it";
}

TEST_F(Keyboard, OnlyTheChordsActWhileADialogIsOpen) {
  show_rows(5);
  place(1, 1);
  app.window.preferences = fresh_preferences(app.settings, 2);
  EXPECT_EQ(frame({press(keys::kF, kCtrlShift), press(keys::kF5), press(keys::kDown), press(keys::kA, kCtrl)}),
            (std::vector<CommandId>{CommandId::advanced_search}));
  EXPECT_TRUE(app.window.advanced_search.open);
  EXPECT_EQ(app.window.advanced_search.tab, 0);
  EXPECT_EQ(app.results.current_row, 1u);
  EXPECT_EQ(ranges(), (Ranges{{1, 2}}));

  // Ctrl+P keeps an open Preferences window on its page.
  EXPECT_TRUE(frame({press(keys::kP, kCtrl)}).empty());
  EXPECT_EQ(app.window.preferences->tab, 2);

  // A chord pressed in another native window reaches the main window too.
  app.window.preferences.reset();
  app.window.advanced_search.open = false;
  note_dialog_chord(keys::kP, kCtrl);
  EXPECT_EQ(frame({}), (std::vector<CommandId>{CommandId::preferences}));
  EXPECT_EQ(app.window.preferences->tab, 0);
}

// The setup window from What to Index... holds the main window's keys while
// it is open, and gives them back once it is closed: a window that stayed
// marked open would leave the main window without keys until the next start.
TEST_F(Keyboard, SetupWindowHoldsTheKeysUntilItCloses) {
  show_rows(5);
  app.window.mount_list = {"/"};
  kit::testing::HeadlessContext toolkit;
  place(1, 1);
  apply_command(app, host, Command{CommandId::what_to_index});
  toolkit.begin();
  run_dialog_steps(app, host);
  toolkit.end();
  ASSERT_TRUE(app.window.setup_dialog) << "drawn, and open until closed";
  frame({press(keys::kDown)});
  EXPECT_EQ(app.results.current_row, 1u);

  apply_setup_result(app, host, SetupResult{SetupResult::Kind::cancelled, {}});
  EXPECT_FALSE(app.window.setup_dialog);
  frame({press(keys::kDown)});
  EXPECT_EQ(app.results.current_row, 2u);
}

TEST_F(Keyboard, NothingButTheChordsWhileAContentSearchIsPending) {
  show_rows(5);
  place(1, 1);
  app.search.content_query = true;
  app.search.generation_sent = 4;
  app.search.generation_shown = 3;
  app.search.background_generation = 2;
  EXPECT_TRUE(frame({press(keys::kDown), press(keys::kEnter), press(keys::kF5), press(keys::kA, kCtrl)}).empty());
  EXPECT_EQ(app.results.current_row, 1u);
  EXPECT_EQ(ranges(), (Ranges{{1, 2}}));

  // An automatic re-run of a content search does not hold the keys back.
  app.search.background_generation = 4;
  frame({press(keys::kDown)});
  EXPECT_EQ(app.results.current_row, 2u);
}

}  // namespace
}  // namespace nv
