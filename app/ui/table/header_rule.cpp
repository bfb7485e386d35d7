/*
 * Decides the sort order and the texts of the table header from the column and the current order
 * alone, keeping no state.
 */
#include "ui/table/header_rule.h"

#include "ui/i18n/tr.h"

namespace nv {

bool sort_starts_ascending(SortKey key) { return key != SortKey::size && key != SortKey::date_modified; }

SortOrder sort_after_header_click(SortOrder current, SortKey clicked) {
  // With size descending, a click on size gives ascending; a click on name then gives name
  // ascending, whatever the direction before.
  if (clicked == current.key) return SortOrder{clicked, !current.ascending};
  return SortOrder{clicked, sort_starts_ascending(clicked)};
}

std::string_view column_label(SortKey key) {
  return key == SortKey::extension ? std::string_view() : sort_key_label(key);
}

std::string header_label_text(SortKey column, SortOrder current) {
  std::string text(tr(column_label(column)));
  if (column == current.key) text += current.ascending ? "  \u25B2" : "  \u25BC";
  return text;
}

std::string header_hover_text(SortKey column) {
  return tr_format("Sort by {label}; click again to reverse", {{"label", tr(column_label(column))}});
}

}  // namespace nv
