/*
 * Carries one frame of the results table from state to effect: search and results state is packed
 * into an input struct, the table view draws from it and returns what the user did, and that
 * output is applied to the same state. The context menu comes after the click, so it sees the
 * selection the click left. Row numbers in the output refer to the rows as drawn and hold only
 * until a group is expanded or collapsed, so that step ends the frame's work.
 */
#include "ui/actions/results_table_step.h"

#include "ui/actions/apply_command.h"
#include "ui/actions/table_actions.h"
#include "ui/state/main_app.h"
#include "ui/state/request_search.h"
#include "ui/table/click_selection.h"
#include "ui/table/header_rule.h"
#include "ui/table/results_table.h"
#include "ui/table/table_frame.h"

namespace nv {

// The fields are filled by position, so their order here must match the declaration of
// GroupRowsFields.
GroupRowsFields group_rows_fields(ResultsState& r) {
  return GroupRowsFields{r.display_ids, r.group_info.get(), r.expanded_groups, r.result_rows, r.member_rows,
                         r.selection,   r.current_row,      r.anchor_row,      r.row_cache};
}

void click_select_row(MainApp& app, RowIndex row, bool command, bool shift) {
  ResultsState& r = app.results;
  if (app.channels.drag_prepare_result != nullptr) r.drag_cancel_requested = true;
  // No result yet counts as zero rows.
  const RowIndex rows = r.result_rows != nullptr ? r.result_rows->size() : 0;
  click_select_row(SelectionFields{r.selection, r.current_row, r.anchor_row}, rows, row, command, shift);
}

bool toggle_group_expansion(ResultsState& results, RowIndex row, GroupToggleMode mode) {
  return toggle_group_expansion(group_rows_fields(results), row, mode);
}

ContextMenuChoice draw_context_menu(MainApp& app) {
  ResultsState& r = app.results;
  const std::optional<RowIndex> row = r.context_menu.open_row();
  if (!row) return {};
  const RowsView rows(r.result_rows, r.member_rows, r.group_info.get());
  const RowEntry at = row_entry(rows, *row);
  std::optional<std::uint64_t> group_count;
  // Only a group head row gets a count; for other rows it stays empty.
  if (at.group_header && at.entry) group_count = rows.group_members(*at.entry)->size();
  return r.context_menu.draw(at.entry, group_count, lookup_row_cache(r.row_cache, *row), command_facts(app, *row),
                             app.window.show_target == "menu-exclude");
}

void show_results_table(MainApp& app, AppHost& host) {
  SearchState& s = app.search;
  ResultsState& r = app.results;
  // Returning here leaves a pending scroll request and the drag press as they are for the next
  // drawn table.
  if (!results_are_current(s.content_query, s.generation_sent, s.generation_shown, s.background_generation)) {
    host.request_repaint_after(draw_searching_contents_row());
    return;
  }

  // The screenshot mode opens the context menu of the first row at a fixed point.
  const bool screenshot_menu = app.window.show_target == "menu-context" || app.window.show_target == "menu-exclude";
  ResultsTableInput in{.result_rows = r.result_rows,
                       .member_rows = r.member_rows,
                       .group_info = r.group_info.get(),
                       .expanded_groups = r.expanded_groups,
                       .selection = r.selection,
                       .row_cache = r.row_cache,
                       .index = app.jobs.shared_index,
                       .sort = SortOrder{s.sort_key, s.sort_ascending},
                       .dark_mode = app_dark_mode(app),
                       .striped_rows = app.settings.striped_rows,
                       .scroll_to_row = r.scroll_to_row,
                       .drag_press = r.drag_press,
                       .drag_started = r.drag_started,
                       .open_first_row_menu = screenshot_menu};
  ResultsTableOutput out = r.table_view.draw(in);

  if (out.repaint_after) host.request_repaint_after(*out.repaint_after);
  // The scroll request stays set until the table reports it taken, so a frame that could not
  // scroll does not lose it.
  if (out.scroll_to_row_taken) r.scroll_to_row.reset();
  r.drag_press = out.drag_press;
  r.drag_started = out.drag_started;
  // Runs before the click so that the drag takes the selection as it was drawn. A click in the
  // same frame then finds the preparation running and raises its cancel flag.
  if (out.drag_request) start_drag_out(app);
  if (out.click) click_select_row(app, out.click->row, out.click->command, out.click->shift);

  // The context menu, drawn over the rows this frame drew (the new row cache).
  if (out.context_menu) {
    const RowsView rows(r.result_rows, r.member_rows, r.group_info.get());
    // The row is checked against the current count before its entry is read.
    if (out.context_menu->row < rows.count())
      r.context_menu.open(out.context_menu->row, rows.entry(out.context_menu->row), out.context_menu->at,
                          screenshot_menu);
  }
  const ContextMenuChoice choice = draw_context_menu(app);
  if (r.context_menu.needs_frame()) host.request_repaint();
  std::optional<GroupToggle> toggle = out.group_toggle;
  // The menu's command becomes an ordinary expand request, replacing an arrow toggle of the same
  // frame, and so never reaches apply_row_command below.
  if (choice.command && choice.command->id == CommandId::show_all_locations)
    toggle = GroupToggle{choice.row, GroupToggleMode::expand};
  // Expanding row 3, for example, moves what was row 4 further down, so a double click or command
  // still naming row 4 would hit another entry.
  if (toggle) {
    toggle_group_expansion(app.results, toggle->row, toggle->mode);
    return;
  }
  if (choice.exclusion) apply_exclusion_request(app, host, *choice.exclusion, choice.row);
  if (out.open_request) open_double_clicked_row(app, host, *out.open_request);
  if (choice.command) apply_row_command(app, host, *choice.command, choice.row);
  if (out.header_click) {
    // request_search is given no order, so both sort fields must be stored before the call.
    SortOrder order = sort_after_header_click(SortOrder{s.sort_key, s.sort_ascending}, *out.header_click);
    s.sort_key = order.key;
    s.sort_ascending = order.ascending;
    request_search(app, SearchRequestKind::order_only);
  }
}

}  // namespace nv
