#pragma once
// The vertical scroll position of the results table, kept as a 64-bit index
// of the row at the top of the body plus the pixels of that row hidden above
// the body.
//
// Why not the toolkit's own scrolling: it keeps positions in 32-bit floats,
// whose steps grow past 1 px beyond about 16,000,000 px (some 760,000 rows
// of 22 px), so rows drift, overlap and cannot be reached; the empty query
// lists every indexed entry, often millions. Here a row's place is computed
// relative to the top row, so row 9,999,999 of 10,000,000 is drawn exactly
// where row 9 of 10 would be. Only fractions of the whole (the scrollbar's
// thumb) go through doubles, which are exact to far below a pixel for any
// row count the index can hold.
//
// Every position returned is clamped: between the top and the last position,
// where the last row's bottom meets the body's bottom.
//
// Thread safety: plain values and pure functions.

#include <cstdint>

#include "ui/table/row_selection.h"

namespace nv {

inline constexpr float kTableRowHeight = 22.0f;

struct TableScroll {
  RowIndex first_row = 0;  // the row at the top of the body
  float offset = 0;        // pixels of first_row above the body, in [0, kTableRowHeight)
  bool operator==(const TableScroll&) const = default;
};

// The rows a body of `view_height` pixels shows: [first, end); the top of
// row `first` lies `first_top` pixels below the body's top (0 or negative).
struct VisibleRows {
  RowIndex first = 0;
  RowIndex end = 0;
  float first_top = 0;
  bool operator==(const VisibleRows&) const = default;
};

// The last position for `row_count` rows: the last row's bottom at the
// body's bottom; the top when every row fits.
TableScroll scroll_limit(RowIndex row_count, float view_height);

TableScroll clamp_scroll(TableScroll scroll, RowIndex row_count, float view_height);

// Moved by `pixels` (negative: up), clamped.
TableScroll scroll_by(TableScroll scroll, double pixels, RowIndex row_count, float view_height);

// The nearest position that shows `row` whole (a row past the last counts as
// the last): unchanged when it is already whole in view, else the row at the
// top when it lies above, or at the bottom when it lies below. Row arithmetic
// on integers.
TableScroll bring_row_into_view(TableScroll scroll, RowIndex row, RowIndex row_count, float view_height);

VisibleRows visible_rows(TableScroll scroll, RowIndex row_count, float view_height);

// The row under a point `y` pixels below the body's top, or none when no row
// is there (past the last row, or outside the body).
bool row_at(TableScroll scroll, RowIndex row_count, float view_height, float y, RowIndex* row);

// How far down the position is, 0 at the top and 1 at the last position.
double scroll_fraction(TableScroll scroll, RowIndex row_count, float view_height);
TableScroll scroll_at_fraction(double fraction, RowIndex row_count, float view_height);

// One page: the rows that fit whole in the body (at least one), in pixels.
double page_height(float view_height);

// The wheel moves this many rows per notch.
inline constexpr double kWheelRows = 3.0;

// The thumb of a scrollbar track of `track_length` pixels beside the body:
// its top (from the track's top) and length, at least `min_length` (and at
// most the track). With every row in view the thumb fills the track.
struct ScrollThumb {
  float top = 0;
  float length = 0;
  bool operator==(const ScrollThumb&) const = default;
};
ScrollThumb scroll_thumb(TableScroll scroll, RowIndex row_count, float view_height, float track_length,
                         float min_length);

// The position that puts the thumb's top at `thumb_top` (dragging the thumb).
TableScroll scroll_for_thumb(float thumb_top, RowIndex row_count, float view_height, float track_length,
                             float min_length);

}  // namespace nv
