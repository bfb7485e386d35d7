#pragma once
// The four columns of the results table: their order in each reading
// direction, their widths and where they lie, and resizing them by their
// borders.
//
//   position   left-to-right UI   right-to-left UI
//   leftmost   Name               Date Modified
//              Path               Size
//              Size               Path (takes the remaining width)
//   rightmost  Date Modified      Name
//
// Widths are kept apart for each direction (TableColumnWidths holds both),
// so widths set in one never change the other. Every column has a minimum
// and no maximum. A column is resized by the border at its far end in reading
// order; in a right-to-left UI the Path column takes what is left, and a
// border beside it resizes the column on the other side.
//
// Thread safety: plain values and pure functions.

#include <array>

#include "core/search/result_orders.h"

namespace nv {

inline constexpr int kTableColumnCount = 4;

// The columns in display order, left to right on screen.
std::array<SortKey, kTableColumnCount> column_order(bool right_to_left);

// Widths of the four columns in one reading direction.
struct ColumnWidths {
  float name = 256.0f;
  float path = 256.0f;
  float size = 96.0f;
  float date = 153.0f;

  float get(SortKey key) const;
  void set(SortKey key, float width);
  bool operator==(const ColumnWidths&) const = default;
};

struct TableColumnWidths {
  ColumnWidths left_to_right;
  ColumnWidths right_to_left;
  ColumnWidths& in(bool right_to_left) { return right_to_left ? this->right_to_left : left_to_right; }
  const ColumnWidths& in(bool right_to_left) const { return right_to_left ? this->right_to_left : left_to_right; }
};

float column_min_width(SortKey key, bool right_to_left);
// Only Path in a right-to-left UI.
bool column_takes_remaining_width(SortKey key, bool right_to_left);

struct ColumnPlacement {
  SortKey key = SortKey::name;
  float left = 0, right = 0;  // from the table's left edge
};

// A draggable border: its x (from the table's left edge), the column it
// resizes, and whether dragging it to the right widens that column.
struct ColumnBorder {
  float x = 0;
  SortKey column = SortKey::name;
  bool widens_rightwards = true;
};

struct ColumnsLayout {
  std::array<ColumnPlacement, kTableColumnCount> columns;  // display order
  std::array<ColumnBorder, kTableColumnCount> borders;
  int border_count = 0;
  float width = 0;  // of the whole table: at least the available width
};

// Where the columns lie in a table offered `available_width` pixels. Widths
// below a column's minimum count as the minimum.
ColumnsLayout layout_columns(const ColumnWidths& widths, bool right_to_left, float available_width);

// The width a border drag asks for: `start_width` (the column's width when
// the drag began) moved by `dx` pixels along the border's direction, never
// below the column's minimum.
float dragged_column_width(const ColumnBorder& border, float start_width, float dx, bool right_to_left);

// The horizontal scroll of a table wider than its view is kept as the pixels
// scrolled away from the reading direction's start, so that 0 shows the first
// column in either direction (Name at the left edge left to right, at the
// right edge right to left) whatever the widths of view and table, and a
// narrowed window keeps showing the start. The scrollbar and the screen count
// from the left: `scroll_from_left` turns one into the other (and back; the
// mapping is its own inverse). `max_scroll` is the table's width less the
// view's, at least 0; the result is clamped to [0, max_scroll].
float scroll_from_left(float scroll, float max_scroll, bool right_to_left);

// Screen x of the columns' origin (the table's left edge) in a view whose left
// edge is `view_left`, scrolled `from_start` pixels from the reading start.
float columns_origin_x(float view_left, float max_scroll, float from_start, bool right_to_left);

}  // namespace nv
