#include "ui/table/row_selection.h"

#include <algorithm>

namespace nv {

RowIndex RowSelection::count() const {
  RowIndex n = 0;
  for (const RowRange& r : ranges_) n += r.end > r.start ? r.end - r.start : 0;
  return n;
}

namespace {

// The first range whose end is above `row`: the only one that can hold it.
template <class Ranges>
auto range_at_or_after(Ranges& ranges, RowIndex row) {
  return std::upper_bound(ranges.begin(), ranges.end(), row,
                          [](RowIndex r, const RowRange& range) { return r < range.end; });
}

}  // namespace

bool RowSelection::contains(RowIndex row) const {
  auto it = range_at_or_after(ranges_, row);
  return it != ranges_.end() && it->start <= row;
}

void RowSelection::remove_row(RowIndex row) {
  auto it = range_at_or_after(ranges_, row);
  if (it == ranges_.end() || it->start > row) return;
  RowRange before{it->start, row};
  RowRange after{row + 1, it->end};
  if (before.start < before.end && after.start < after.end) {
    *it = before;
    ranges_.insert(it + 1, after);
  } else if (before.start < before.end) {
    *it = before;
  } else if (after.start < after.end) {
    *it = after;
  } else {
    ranges_.erase(it);
  }
}

void add_selection_range(RowSelection& selection, RowIndex start, RowIndex end) {
  if (start >= end) return;
  std::vector<RowRange>& ranges = selection.ranges_;
  // The ranges are sorted and apart, so the new one merges with a run of
  // neighbours: from the first whose end reaches `start` (touching counts) to
  // the last whose start is not past `end`. Binary search instead of
  // appending and sorting the whole list again: the result is the same.
  auto first = std::lower_bound(ranges.begin(), ranges.end(), start,
                                [](const RowRange& r, RowIndex s) { return r.end < s; });
  auto last = first;
  while (last != ranges.end() && last->start <= end) ++last;
  if (first == last) {
    ranges.insert(first, RowRange{start, end});
    return;
  }
  first->start = std::min(first->start, start);
  first->end = std::max((last - 1)->end, end);
  ranges.erase(first + 1, last);
}

}  // namespace nv
