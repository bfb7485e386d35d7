#pragma once
// How a pointer click on a row changes the selection, the current row and
// the anchor row:
//   plain click      the row alone is selected; it becomes the anchor
//   Ctrl-click       the row is added, or removed when it was selected (its
//                    range splits); it becomes the anchor
//   Shift-click      the rows from the anchor (else the current row, else the
//                    row itself) to the clicked row are selected, the others
//                    first unselected unless Ctrl is held too; the anchor
//                    stays
// Every click on an existing row makes it the current row; a click on a row
// index at or past the row count changes nothing.
//
// Thread safety: plain function; the GUI thread owns its arguments.

#include <optional>

#include "ui/table/row_selection.h"

namespace nv {

struct SelectionFields {
  RowSelection& selection;
  std::optional<RowIndex>& current_row;
  std::optional<RowIndex>& anchor_row;
};

// `command` is the platform's command modifier (Ctrl on Linux). Whoever
// calls it also tells a running drag preparation that the selection changed,
// whatever the row (the application object's click_select_row does).
void click_select_row(const SelectionFields& f, RowIndex row_count, RowIndex row, bool command, bool shift);

}  // namespace nv
