/*
 * Keeps the selection as sorted, merged half-open ranges and turns a search result into its list
 * of visible rows.
 */
#include "ui/app/result_rows_stopgap.h"

#include <algorithm>

namespace nv {

void add_selection_range(RowSelection& selection, std::uint64_t start, std::uint64_t end) {
  if (start >= end) return;
  std::vector<RowRange>& r = selection.ranges;
  r.push_back({start, end});
  std::sort(r.begin(), r.end(), [](const RowRange& a, const RowRange& b) { return a.start < b.start; });
  std::vector<RowRange> merged;
  merged.reserve(r.size());
  for (const RowRange& range : r) {
    if (!merged.empty() && range.start <= merged.back().end) {
      // The larger end wins because the new range may lie inside the old one. Adding [3, 5) to
      // {[1, 3), [8, 9)} gives {[1, 5), [8, 9)}.
      merged.back().end = std::max(merged.back().end, range.end);
    } else {
      merged.push_back(range);
    }
  }
  r = std::move(merged);
}

std::uint64_t selected_row_count(const RowSelection& selection) {
  std::uint64_t n = 0;
  for (const RowRange& range : selection.ranges) {
    if (range.end > range.start) n += range.end - range.start;
  }
  return n;
}

BuiltRows build_result_rows(const SharedIds& display_ids, const GroupInfo* groups, const ExpandedGroups& expanded) {
  BuiltRows built;
  if (expanded.empty() || groups == nullptr || groups->groups.empty() || !display_ids) {
    // The display list is shared, not copied; without one an empty list stands in, so rows is
    // never null.
    built.rows = display_ids ? display_ids : std::make_shared<const std::vector<EntryId>>();
    return built;
  }
  auto rows = std::make_shared<std::vector<EntryId>>();
  rows->reserve(display_ids->size());
  for (EntryId id : *display_ids) {
    rows->push_back(id);
    if (!expanded.contains(id)) continue;
    auto members = groups->groups.find(id);
    if (members == groups->groups.end()) continue;
    for (EntryId member : members->second) {
      // The size before the push is the member's row number. With ids {7, 9} and 7 open with
      // members {7, 8}, the rows are 7, 7, 8, 9 and member_rows is {1, 2}.
      built.member_rows.insert(rows->size());
      rows->push_back(member);
    }
  }
  built.rows = std::move(rows);
  return built;
}

}  // namespace nv
