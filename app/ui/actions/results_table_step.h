#pragma once
// The results table in the application object's frame: drawing it over the
// results and rows, and carrying out what its rows and header asked for, in
// this order after the table is drawn (every row then saw one state):
//   1. the press memory of drag-outs is stored;
//   2. a drag-out request starts preparing the selection (table_actions.h);
//   3. a click changes the selection (click_select_row);
//   4. the context menu is drawn (opened on the row a secondary click asked
//      for);
//   5. a group toggle (a group arrow, or "Show all {count} locations")
//      expands or collapses the group, and the remaining steps wait for the
//      next frame, since row indices moved;
//   6. an "Exclude from index" request (apply_command.h);
//   7. a double click opens the row (table_actions.h);
//   8. a context-menu command on its row (apply_command.h);
//   9. a header click sorts by the column (ui/table/header_rule.h) and sends the
//      search again with the new order.
// While a content search has not answered, the "Searching contents…" row
// stands in for the table and asks for a frame every 100 ms.
//
// GUI thread only, inside the central area of the main window.

#include "ui/state/app_host.h"
#include "ui/table/result_rows.h"
#include "ui/window/context_menu.h"

namespace nv {

struct MainApp;
struct ResultsState;

// The application object's fields that expanding a group changes.
GroupRowsFields group_rows_fields(ResultsState& results);

// The selection change of a pointer click. A running drag preparation is
// told that the selection changed first, whatever the row.
void click_select_row(MainApp& app, RowIndex row, bool command, bool shift);

// Expands (mode 1), collapses (0) or toggles (2) the group of `row`.
bool toggle_group_expansion(ResultsState& results, RowIndex row, GroupToggleMode mode);

// Draws the context menu while it is open, over the row cache of this frame.
ContextMenuChoice draw_context_menu(MainApp& app);

// Draws the table for one frame and applies its outputs.
void show_results_table(MainApp& app, AppHost& host);

}  // namespace nv
