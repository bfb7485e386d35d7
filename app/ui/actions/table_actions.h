#pragma once
// What the results table's rows asked for that acts beyond the selection,
// carried out after the table is drawn (results_table_step.h gives the
// order):
//   start_drag_out         a drag of the selected rows began: the items are
//                          made local on the "drag-prepare" worker, which
//                          the frame update waits for while the pointer
//                          button stays held (ui/app/frame_update.h);
//   open_double_clicked_row the row alone is selected and opened.
// Refusals and failures become the status-line notice; the selection stays.
//
// GUI thread only, after the index's read lock of the table was released.

#include "ui/state/app_host.h"
#include "ui/table/row_selection.h"

namespace nv {

struct MainApp;

// Starts preparing a drag-out of the selection, unless the results are not
// current, a preparation already runs or nothing is selected (then nothing
// happens); more than 10,000 rows, a group header row, rows whose entries
// left the index and a busy index are refused with a notice.
void start_drag_out(MainApp& app);

// A double click on `row`: a running drag preparation is told the selection
// changed; the row (when it exists) becomes the only selected row, the anchor
// and the current row; the search is remembered; the items open unless a
// content search that the user started is still pending.
void open_double_clicked_row(MainApp& app, AppHost& host, RowIndex row);

}  // namespace nv
