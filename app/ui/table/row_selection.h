#pragma once
// RowSelection: the selected rows of the results table as half-open ranges
// [start, end) of row indices.
//
// Invariants (kept by every operation here):
//  1. Every range has start < end.
//  2. The ranges are sorted by start, and no two of them overlap or touch:
//     for neighbours a, b: a.end < b.start.
// So a selection costs one range per run of consecutive rows: Select All of
// millions of rows is a single range, and counting, testing and walking the
// selection never touches unselected rows.
//
// The current row and the anchor row of Shift ranges are not part of it: the
// application object keeps them beside it (click_selection.h changes all
// three).
//
// Thread safety: a plain value; the GUI thread owns it.

#include <cstdint>
#include <span>
#include <vector>

namespace nv {

// A row of the results table, counted from 0 at the top.
using RowIndex = std::uint64_t;

struct RowRange {
  RowIndex start = 0;
  RowIndex end = 0;
  bool operator==(const RowRange&) const = default;
};

class RowSelection {
 public:
  RowSelection() = default;

  std::span<const RowRange> ranges() const { return ranges_; }
  bool empty() const { return ranges_.empty(); }
  void clear() { ranges_.clear(); }

  // Number of selected rows (rows past the end of the table included).
  RowIndex count() const;

  // Whether `row` lies in a range. O(log ranges).
  bool contains(RowIndex row) const;

  // Unselects one row, splitting its range when it lies inside one.
  void remove_row(RowIndex row);

  // Calls f(row) for every selected row below `row_count`, in ascending
  // order, until f returns false. Gives false when f stopped the walk.
  template <class F>
  bool for_each_row(RowIndex row_count, F&& f) const {
    for (const RowRange& r : ranges_) {
      if (r.start >= row_count) break;
      RowIndex end = r.end < row_count ? r.end : row_count;
      for (RowIndex row = r.start; row < end; ++row)
        if (!f(row)) return false;
    }
    return true;
  }

  bool operator==(const RowSelection&) const = default;

 private:
  friend void add_selection_range(RowSelection& selection, RowIndex start, RowIndex end);
  std::vector<RowRange> ranges_;
};

// Selects the rows [start, end); nothing changes when start >= end. Ranges it
// overlaps or touches merge with it: adding [3, 5) to {[0, 3)} gives {[0, 5)}.
void add_selection_range(RowSelection& selection, RowIndex start, RowIndex end);

}  // namespace nv
