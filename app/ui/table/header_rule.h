#pragma once
// The sortable header of the results table: what each header cell reads, and
// the order a click on it asks for. The Sort by menu changes the same sort
// key and direction by the same rule.
//
// Thread safety: pure functions (the label is translated for the language in
// force).

#include <string>
#include <string_view>

#include "core/search/result_orders.h"

namespace nv {

struct SortOrder {
  SortKey key = SortKey::name;
  bool ascending = true;
  bool operator==(const SortOrder&) const = default;
};

// The direction a column starts in when it becomes the sort key: Size and
// Date Modified start descending (largest, newest first), the others
// ascending.
bool sort_starts_ascending(SortKey key);

// The order after a click on the header of `clicked`: the same key reverses
// the direction, another key becomes the key in its starting direction.
SortOrder sort_after_header_click(SortOrder current, SortKey clicked);

// The English label of a column ("Name", "Path", "Size", "Date Modified");
// empty for Extension, which has no column.
std::string_view column_label(SortKey key);

// A header cell's text: the translated label, followed by "  ▲" when the
// results are sorted by that column ascending and "  ▼" descending.
std::string header_label_text(SortKey column, SortOrder current);

// The hover text of a header cell: "Sort by {label}; click again to reverse".
std::string header_hover_text(SortKey column);

}  // namespace nv
