/*
 * Refuses a drag-out by row count first, then by group header, so a selection failing both gets
 * the count notice.
 */
#include "ui/window/drag_out_rule.h"

#include "core/base/translate.h"
#include "ui/window/action_availability.h"

namespace nv {

std::optional<std::string_view> drag_out_refusal(RowIndex selected_rows, bool group_header_selected) {
  if (selected_rows > kMaxDragRows) return tr_key("Select at most 10,000 items for one drag");
  if (group_header_selected) return kExpandTheGroup;
  return std::nullopt;
}

}  // namespace nv
