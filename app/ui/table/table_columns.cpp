/*
 * Turns stored column widths into positions on screen and draggable borders. layout_columns raises
 * the widths to their minimums in display order, gives the stretching column what is left, places
 * the columns edge to edge and derives the borders from those edges. dragged_column_width reads
 * such a border to turn a drag into a new width, and the scroll helpers shift the finished layout
 * sideways.
 */
#include "ui/table/table_columns.h"

#include <algorithm>

namespace nv {

std::array<SortKey, kTableColumnCount> column_order(bool right_to_left) {
  if (right_to_left) return {SortKey::date_modified, SortKey::size, SortKey::path, SortKey::name};
  return {SortKey::name, SortKey::path, SortKey::size, SortKey::date_modified};
}

float ColumnWidths::get(SortKey key) const {
  switch (key) {
    case SortKey::name:
      return name;
    case SortKey::path:
      return path;
    case SortKey::size:
      return size;
    case SortKey::date_modified:
      return date;
    // No column shows extension, so its width reads as 0 and set ignores it.
    case SortKey::extension:
      break;
  }
  return 0;
}

void ColumnWidths::set(SortKey key, float width) {
  switch (key) {
    case SortKey::name:
      name = width;
      break;
    case SortKey::path:
      path = width;
      break;
    case SortKey::size:
      size = width;
      break;
    case SortKey::date_modified:
      date = width;
      break;
    case SortKey::extension:
      break;
  }
}

float column_min_width(SortKey key, bool right_to_left) {
  switch (key) {
    case SortKey::name:
      return 80.0f;
    case SortKey::path:
      return right_to_left ? 256.0f : 80.0f;
    case SortKey::size:
      return 50.0f;
    case SortKey::date_modified:
      return 120.0f;
    case SortKey::extension:
      break;
  }
  return 0;
}

bool column_takes_remaining_width(SortKey key, bool right_to_left) {
  return right_to_left && key == SortKey::path;
}

ColumnsLayout layout_columns(const ColumnWidths& widths, bool right_to_left, float available_width) {
  const auto order = column_order(right_to_left);
  std::array<float, kTableColumnCount> w{};
  float fixed = 0;
  int stretch = -1;
  for (int i = 0; i < kTableColumnCount; ++i) {
    SortKey key = order[i];
    if (column_takes_remaining_width(key, right_to_left)) {
      stretch = i;
      continue;
    }
    w[i] = std::max(widths.get(key), column_min_width(key, right_to_left));
    fixed += w[i];
  }
  // Left to right nothing stretches and stretch stays -1. With the default widths right to left,
  // the other columns take 153 + 96 + 256 = 505: 800 available gives Path 295, but 700 would leave
  // 195, so Path keeps its minimum of 256 and the table becomes 761 wide.
  if (stretch >= 0)
    w[stretch] = std::max(column_min_width(order[stretch], right_to_left), available_width - fixed);

  ColumnsLayout out;
  float x = 0;
  for (int i = 0; i < kTableColumnCount; ++i) {
    out.columns[i] = ColumnPlacement{order[i], x, x + w[i]};
    x += w[i];
  }
  out.width = std::max(x, available_width);

  // Borders between columns, and after the last one in a left-to-right table.
  // Beside a column that takes the remaining width, the border resizes the
  // column on its other side.
  for (int i = 0; i < kTableColumnCount; ++i) {
    const bool last = i + 1 == kTableColumnCount;
    if (last && right_to_left) break;
    float bx = out.columns[i].right;
    int resized = i;
    bool rightwards = true;
    // Right to left, Path is at index 2: borders 0 and 1 widen Date Modified and Size rightwards,
    // while Path's right border resizes Name, which grows as the border moves left.
    if (stretch >= 0 && i >= stretch) {
      if (last) break;
      resized = i + 1;
      rightwards = false;
    }
    out.borders[out.border_count++] = ColumnBorder{bx, order[resized], rightwards};
  }
  return out;
}

float dragged_column_width(const ColumnBorder& border, float start_width, float dx, bool right_to_left) {
  float width = start_width + (border.widens_rightwards ? dx : -dx);
  return std::max(width, column_min_width(border.column, right_to_left));
}

float scroll_from_left(float scroll, float max_scroll, bool right_to_left) {
  // std::clamp needs an upper bound that is not below the lower one. With max_scroll 300 right to
  // left, 0 maps to 300 and 300 back to 0.
  const float limit = std::max(0.0f, max_scroll);
  const float clamped = std::clamp(scroll, 0.0f, limit);
  return right_to_left ? limit - clamped : clamped;
}

float columns_origin_x(float view_left, float max_scroll, float from_start, bool right_to_left) {
  return view_left - scroll_from_left(from_start, max_scroll, right_to_left);
}

}  // namespace nv
