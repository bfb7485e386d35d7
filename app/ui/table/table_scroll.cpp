/*
 * Computes scroll positions as a row index plus a pixel offset, and converts them to visible rows,
 * hit tests and scrollbar thumbs. bottom_aligned does the central arithmetic: scroll_limit uses it
 * for the last position, clamp_scroll holds positions to that limit, and the functions that move
 * or read a position go through the clamp. Whole-table pixel counts appear only as doubles, for
 * the fit tests and the thumb's fractions.
 */
#include "ui/table/table_scroll.h"

#include <algorithm>
#include <cmath>

namespace nv {
namespace {

// The row height as a double, so that products with large row indexes are not rounded to float.
constexpr double kRow = kTableRowHeight;

// The position that puts the bottom of the row before `end_row` at the
// body's bottom (the top when end_row rows fit).
TableScroll bottom_aligned(RowIndex end_row, float view_height) {
  // end_row must be at least 1, because the next line steps back one row; both callers ensure it.
  if (static_cast<double>(end_row) * kRow <= view_height) return TableScroll{};
  if (view_height <= 0) return TableScroll{end_row - 1, 0};
  // Rows that fit whole, and the pixels left above them; more rows than fit
  // exist, so end_row > whole.
  auto whole = static_cast<RowIndex>(std::floor(view_height / kTableRowHeight));
  float rest = view_height - static_cast<float>(whole) * kTableRowHeight;
  // A partly visible row fills the rest at the top. For end_row 10 and a height of 100, 4 rows fit
  // whole and 12 px remain, so the result is row 5 with 10 px hidden.
  if (rest > 0) return TableScroll{end_row - whole - 1, kTableRowHeight - rest};
  return TableScroll{end_row - whole, 0};
}

// Comparing the row first and then the offset is valid only while offsets stay below one row
// height.
bool after(const TableScroll& a, const TableScroll& b) {
  return a.first_row != b.first_row ? a.first_row > b.first_row : a.offset > b.offset;
}

double pixels_of(const TableScroll& s) { return static_cast<double>(s.first_row) * kRow + s.offset; }

TableScroll from_pixels(double px) {
  // Written as a negated test so that NaN also gives the top.
  if (!(px > 0)) return TableScroll{};
  double rows = std::floor(px / kRow);
  TableScroll s{static_cast<RowIndex>(rows), static_cast<float>(px - rows * kRow)};
  // Narrowing to float can round a remainder just under 22 up to 22, which is outside the offset's
  // range.
  if (s.offset >= kTableRowHeight || s.offset < 0) s.offset = 0;
  return s;
}

}  // namespace

TableScroll scroll_limit(RowIndex row_count, float view_height) {
  if (row_count == 0) return TableScroll{};
  return bottom_aligned(row_count, view_height);
}

TableScroll clamp_scroll(TableScroll scroll, RowIndex row_count, float view_height) {
  // The negated range test also replaces a NaN offset, which would otherwise pass through the
  // comparison below.
  if (!(scroll.offset >= 0 && scroll.offset < kTableRowHeight)) scroll.offset = 0;
  TableScroll limit = scroll_limit(row_count, view_height);
  return after(scroll, limit) ? limit : scroll;
}

TableScroll scroll_by(TableScroll scroll, double pixels, RowIndex row_count, float view_height) {
  if (!std::isfinite(pixels)) return clamp_scroll(scroll, row_count, view_height);
  double moved = static_cast<double>(scroll.offset) + pixels;
  // floor keeps the new offset non-negative when moving up: from row 5, offset 10, a move of -30
  // gives moved = -20 and rows = -1, hence row 4, offset 2.
  double rows = std::floor(moved / kRow);
  TableScroll out;
  // A move past row 0 stops at the top before a negative row number could be converted to
  // RowIndex.
  if (rows < 0 && static_cast<double>(scroll.first_row) < -rows) {
    out = TableScroll{};
  } else {
    // |rows| is small next to 2^53, so the sum is exact.
    out.first_row = static_cast<RowIndex>(static_cast<double>(scroll.first_row) + rows);
    out.offset = static_cast<float>(moved - rows * kRow);
    if (!(out.offset >= 0 && out.offset < kTableRowHeight)) out.offset = 0;
  }
  return clamp_scroll(out, row_count, view_height);
}

TableScroll bring_row_into_view(TableScroll scroll, RowIndex row, RowIndex row_count, float view_height) {
  scroll = clamp_scroll(scroll, row_count, view_height);
  if (row_count == 0) return scroll;
  row = std::min(row, row_count - 1);
  // A body shorter than one row can't show any row whole, so the row's top is aligned instead.
  if (row < scroll.first_row || (row == scroll.first_row && scroll.offset > 0) ||
      view_height < kTableRowHeight)
    return clamp_scroll(TableScroll{row, 0}, row_count, view_height);
  // Whole rows from the top row to the row's bottom, less the hidden pixels.
  RowIndex rows_down = row - scroll.first_row + 1;
  // Adding the offset counts the hidden part of the top row. With height 100 at row 5, offset 10,
  // fit is 5: row 9 needs no move, while row 10 scrolls to row 6, offset 10.
  auto fit = static_cast<RowIndex>(std::floor((view_height + scroll.offset) / kTableRowHeight));
  if (rows_down <= fit) return scroll;
  return clamp_scroll(bottom_aligned(row + 1, view_height), row_count, view_height);
}

VisibleRows visible_rows(TableScroll scroll, RowIndex row_count, float view_height) {
  scroll = clamp_scroll(scroll, row_count, view_height);
  VisibleRows v;
  v.first = std::min(scroll.first_row, row_count);
  v.first_top = -scroll.offset;
  if (view_height <= 0) {
    v.end = v.first;
    return v;
  }
  auto shown = static_cast<RowIndex>(std::ceil((scroll.offset + view_height) / kTableRowHeight));
  // Compares against the rows remaining, so that end never passes row_count.
  v.end = row_count - v.first < shown ? row_count : v.first + shown;
  return v;
}

bool row_at(TableScroll scroll, RowIndex row_count, float view_height, float y, RowIndex* row) {
  if (!(y >= 0 && y < view_height)) return false;
  VisibleRows v = visible_rows(scroll, row_count, view_height);
  // Subtracting first_top adds back the hidden pixels: at row 5, offset 10, y = 15 gives 25 / 22,
  // one row down, so row 6. The output row is written only on success.
  auto down = static_cast<RowIndex>(std::floor((y - v.first_top) / kTableRowHeight));
  if (down >= v.end - v.first) return false;
  *row = v.first + down;
  return true;
}

double scroll_fraction(TableScroll scroll, RowIndex row_count, float view_height) {
  double max = pixels_of(scroll_limit(row_count, view_height));
  // When every row fits, the limit is 0 and there is nothing to divide by.
  if (max <= 0) return 0;
  return std::clamp(pixels_of(clamp_scroll(scroll, row_count, view_height)) / max, 0.0, 1.0);
}

TableScroll scroll_at_fraction(double fraction, RowIndex row_count, float view_height) {
  TableScroll limit = scroll_limit(row_count, view_height);
  if (!(fraction > 0)) return TableScroll{};
  if (fraction >= 1) return limit;
  return clamp_scroll(from_pixels(fraction * pixels_of(limit)), row_count, view_height);
}

double page_height(float view_height) {
  double whole = std::floor(view_height / kTableRowHeight);
  // At least one row, so paging still moves in a body shorter than a row.
  return std::max(1.0, whole) * kRow;
}

ScrollThumb scroll_thumb(TableScroll scroll, RowIndex row_count, float view_height, float track_length,
                         float min_length) {
  track_length = std::max(0.0f, track_length);
  double content = static_cast<double>(row_count) * kRow;
  if (content <= view_height || track_length <= 0) return ScrollThumb{0, track_length};
  auto length = static_cast<float>(track_length * (view_height / content));
  // The inner min keeps the clamp's bounds in order when the track is shorter than min_length.
  length = std::clamp(length, std::min(min_length, track_length), track_length);
  // The thumb travels only track_length - length, so fraction 1 puts its bottom at the track's
  // end. For 100 rows with body and track both 220 px, the length is 22 and the travel 198.
  auto top = static_cast<float>(scroll_fraction(scroll, row_count, view_height) * (track_length - length));
  return ScrollThumb{top, length};
}

TableScroll scroll_for_thumb(float thumb_top, RowIndex row_count, float view_height, float track_length,
                             float min_length) {
  // The thumb's length does not depend on the position, so the top position serves to measure it.
  ScrollThumb thumb = scroll_thumb(TableScroll{}, row_count, view_height, track_length, min_length);
  float travel = track_length - thumb.length;
  if (travel <= 0) return TableScroll{};
  return scroll_at_fraction(static_cast<double>(thumb_top) / travel, row_count, view_height);
}

}  // namespace nv
