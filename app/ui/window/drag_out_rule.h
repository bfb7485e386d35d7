#pragma once
// Which selections may be dragged out of the results table, before anything
// is read from the index: at most 10,000 rows (every item is made local before
// the drag can start), and no group header row (a group stands for several
// locations; the user expands it and picks one).
//
// Thread safety: pure; GUI thread.

#include <optional>
#include <string_view>

#include "ui/table/row_selection.h"

namespace nv {

inline constexpr RowIndex kMaxDragRows = 10'000;

// The untranslated notice that refuses the drag-out of `selected_rows` rows,
// or none when it may go on.
std::optional<std::string_view> drag_out_refusal(RowIndex selected_rows, bool group_header_selected);

}  // namespace nv
