#include "ui/actions/keyboard.h"

#include <vector>

#include "ui/actions/results_table_step.h"
#include "ui/shell/key_codes.h"
#include "ui/state/main_app.h"
#include "ui/state/recent_searches.h"
#include "ui/state/request_search.h"
#include "ui/table/result_keys.h"
#include "ui/table/table_frame.h"

namespace nv {

namespace {

using Need = kit::KeyFilter::Need;

constexpr kit::KeyFilter kCommand{Need::held};
constexpr kit::KeyFilter kCommandAndShift{Need::held, Need::held};

bool dialog_open(const WindowState& w) {
  return w.advanced_search.open || w.preferences.has_value() || w.setup_dialog.has_value();
}

// The search box's keys: its recent-searches list and Enter.
void search_box_keys(MainApp& app, kit::FrameInput& input) {
  SearchState& s = app.search;
  const std::vector<HistoryEntry> matching = matching_recent_searches(app);

  const RecentListMove arrow = recent_list_arrow(RecentListState{s.recent_open, s.recent_highlight}, matching.size(),
                                                 input.pressed(keys::kDown), input.pressed(keys::kUp));
  if (arrow.used) {
    s.recent_open = arrow.state.open;
    s.recent_highlight = arrow.state.highlight;
    input.take(keys::kDown);
    input.take(keys::kUp);
  }

  const bool enter = input.take(keys::kEnter) | input.take(keys::kKeypadEnter);
  if (enter) {
    const std::optional<std::size_t> h = s.recent_highlight;
    if (s.recent_open && h && *h < matching.size()) {
      // The entry's text, filter and flags; remembered, list closed, search run.
      pick_recent_search(app, matching[*h]);
    } else {
      (void)remember_current_search(app);
      s.recent_open = false;
      request_search(app, SearchRequestKind::query_changed);
    }
  }

  if (s.recent_open && input.take(keys::kEscape)) s.recent_open = false;
}

// Right expands the current row's group; Left collapses it, or from a
// location row the group it is listed under.
void group_keys(ResultsState& results, const ResultKeys& keys, RowIndex current) {
  if (keys.right) {
    toggle_group_expansion(results, current, GroupToggleMode::expand);
    return;
  }
  const RowsView rows = rows_view(results);
  if (rows.is_location_row(current)) {
    if (std::optional<RowIndex> header = group_header_above(rows, current))
      toggle_group_expansion(results, *header, GroupToggleMode::collapse);
    return;
  }
  toggle_group_expansion(results, current, GroupToggleMode::collapse);
}

}  // namespace

KeyboardOutcome handle_keyboard(MainApp& app, kit::FrameInput& input, const KeyFocus& focus,
                                const DialogChords& chords, const CommandRunner& run) {
  KeyboardOutcome out;
  SearchState& s = app.search;
  ResultsState& r = app.results;

  // The chords' presses in this window are used up whether or not they act.
  input.take(keys::kF, kCommandAndShift);
  input.take(keys::kP, kCommand);
  if (chords.advanced) run(Command{CommandId::advanced_search});
  // The menu entry opens a fresh window over an open one; the chord does not.
  if (chords.preferences && !app.window.preferences) run(Command{CommandId::preferences});

  if (dialog_open(app.window)) return out;

  if (input.take(keys::kH, kCommand)) {
    s.focus_search_box = true;
    s.recent_open = true;
    s.recent_highlight.reset();
  }

  if (focus.search_box) {
    search_box_keys(app, input);
    // The box has the focus most of the time and F5 means nothing to a text
    // field: Refresh must not need a click elsewhere first.
    if (input.take(keys::kF5)) run(Command{CommandId::refresh});
    return out;
  }

  if (!results_are_current(s.content_query, s.generation_sent, s.generation_shown, s.background_generation))
    return out;

  ResultKeys keys = read_result_keys(input);
  const RowIndex row_count = rows_view(app.results).count();
  const bool focused = focus.any_widget;

  if (!focused && r.current_row && (keys.left || keys.right)) {
    group_keys(app.results, keys, *r.current_row);
    take_result_keys(input, ResultKeys{.left = keys.left, .right = keys.right});
    return out;
  }

  if (keys.find) s.focus_search_box = true;
  if (keys.refresh) run(Command{CommandId::refresh});
  take_result_keys(input, ResultKeys{.refresh = keys.refresh, .find = keys.find});
  if (row_count == 0) return out;

  // A projection or a rebuild may have left them past the last row; a move
  // or a Shift range starts from rows that exist.
  const SelectionFields fields{r.selection, r.current_row, r.anchor_row};
  if (has_move(keys)) clamp_to_rows(fields, row_count);
  if (std::optional<RowIndex> target = key_move_target(keys, r.current_row, row_count)) {
    // A drag prepared for the old selection must not start.
    if (app.channels.drag_prepare_result != nullptr) r.drag_cancel_requested = true;
    move_to_row(fields, *target, keys.shift);
    r.scroll_to_row = *target;
    if (focused) out.release_search_box_focus = true;
  }
  // Left and Right are no move; they stay for whoever has the focus.
  take_result_keys(input, ResultKeys{.down = keys.down,
                                     .up = keys.up,
                                     .page_down = keys.page_down,
                                     .page_up = keys.page_up,
                                     .top = keys.top,
                                     .bottom = keys.bottom});

  if (keys.enter && (r.current_row || !r.selection.empty())) {
    take_result_keys(input, ResultKeys{.enter = true});
    run(Command{CommandId::open});
  }

  if (keys.copy) {
    if (focused) return out;  // the focused widget copies its own text
    take_result_keys(input, ResultKeys{.copy = true});
    run(Command{CommandId::copy_full_name});
    if (!keys.select_all) return out;
  }

  if (keys.select_all && !focused) {
    take_result_keys(input, ResultKeys{.select_all = true});
    run(Command{CommandId::select_all});
  }
  return out;
}

}  // namespace nv
