/*
 * Places the cell's items along one pen that runs from the reading start, then mirrors the
 * distances for right to left.
 */
#include "ui/table/name_cell_layout.h"

#include <algorithm>

#include "ui/table/kind_icon.h"

namespace nv {

NameCellPlacement place_name_cell(const NameCellItems& items, float left, float right, bool right_to_left) {
  const float room = std::max(0.0f, right - left);
  // Distance of each item's starting edge from the cell's starting edge.
  float pen = 0;
  float arrow = 0, icon = 0, name = 0, badge = 0;
  if (items.arrow_width > 0) {
    arrow = pen;
    pen += items.arrow_width + items.spacing;
  }
  if (items.indent) pen += kLocationIndent;
  icon = pen;
  pen += kKindIconAdvance + items.spacing;
  name = pen;
  float reserved = items.badge_width > 0 ? items.spacing + items.badge_width : 0;
  // Icon and spacing 8 use 28 of a room of 200; a badge of 20 reserves 28 more, leaving the name
  // at most 144.
  float name_width = std::clamp(room - pen - reserved, 0.0f, items.name_width);
  pen += name_width + items.spacing;
  badge = pen;

  NameCellPlacement p;
  p.name_width = name_width;
  // In a cell from 100 to 300, an item 16 wide at distance 10 starts at 110, or at 274 when
  // mirrored.
  auto place = [&](float from_start, float width) {
    return right_to_left ? right - from_start - width : left + from_start;
  };
  p.arrow_x = place(arrow, items.arrow_width);
  p.icon_x = place(icon, kKindIconSize);
  p.name_x = place(name, name_width);
  p.badge_x = place(badge, items.badge_width);
  return p;
}

}  // namespace nv
