/*
 * Applies one click to the caller's selection, current row and anchor through the references it is
 * given.
 */
#include "ui/table/click_selection.h"

#include <algorithm>

namespace nv {

void click_select_row(const SelectionFields& f, RowIndex row_count, RowIndex row, bool command, bool shift) {
  if (row >= row_count) return;
  if (shift) {
    RowIndex far = f.anchor_row.value_or(f.current_row.value_or(row));
    if (!command) f.selection.clear();
    // Ranges exclude their end, hence the + 1: anchor 5 and a click on 2 select rows 2 to 5, and
    // the anchor stays 5 for the next Shift-click.
    add_selection_range(f.selection, std::min(far, row), std::max(far, row) + 1);
  } else if (command) {
    if (f.selection.contains(row))
      f.selection.remove_row(row);
    else
      add_selection_range(f.selection, row, row + 1);
    f.anchor_row = row;
  } else {
    f.selection.clear();
    add_selection_range(f.selection, row, row + 1);
    f.anchor_row = row;
  }
  f.current_row = row;
}

}  // namespace nv
