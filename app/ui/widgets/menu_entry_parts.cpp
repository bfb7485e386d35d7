/*
 * Computes where the parts of a menu entry, its marks, and whole menus and submenus go, from
 * numbers passed in and without touching ImGui state. Coordinates grow to the right and downwards.
 * The placement functions first choose a position by reading direction and then correct it against
 * the screen's edges.
 */
#include "ui/widgets/menu_entry_parts.h"

#include <algorithm>
#include <cmath>

namespace nv {

std::vector<EntryPart> menu_entry_part_order(MenuMark mark, bool has_shortcut, bool right_to_left, bool has_arrow) {
  std::vector<EntryPart> parts;
  if (mark != MenuMark::kNone) parts.push_back(EntryPart::kMark);
  parts.push_back(EntryPart::kGlyph);
  parts.push_back(EntryPart::kLabel);
  if (has_shortcut || has_arrow) {
    parts.push_back(EntryPart::kGap);
    parts.push_back(has_arrow ? EntryPart::kArrow : EntryPart::kShortcut);
  }
  // Reversing the finished list turns mark, glyph, label, gap, shortcut into shortcut, gap, label,
  // glyph, mark, so both directions share one set of rules.
  if (right_to_left) std::reverse(parts.begin(), parts.end());
  return parts;
}

MarkShape menu_mark_shape(MenuMark mark, bool on, ImVec2 c) {
  MarkShape s;
  s.on = on;
  s.centre = c;
  if (mark == MenuMark::kCheck) {
    s.kind = MarkShape::Kind::kCheckBox;
    s.box_min = ImVec2(c.x - 6, c.y - 6);
    s.box_max = ImVec2(c.x + 6, c.y + 6);
    // For a centre of (10, 10) the tick runs (4, 10), (10, 16), (16, 4): down to the bottom edge,
    // then up to the top right corner.
    s.tick = {ImVec2(s.box_min.x, c.y), ImVec2(c.x, s.box_max.y), ImVec2(s.box_max.x, s.box_min.y)};
  } else if (mark == MenuMark::kRadio) {
    s.kind = MarkShape::Kind::kRadio;
  }
  return s;
}

std::array<ImVec2, 3> rtl_menu_arrow(ImVec2 min, ImVec2 max) {
  ImVec2 c((min.x + max.x) / 2, (min.y + max.y) / 2);
  float half_w = 0.55f * (max.x - min.x) / 2;
  float half_h = 0.35f * (max.y - min.y) / 2;
  std::array<ImVec2, 3> points = {ImVec2(c.x - half_w, c.y - half_h), ImVec2(c.x + half_w, c.y - half_h),
                                  ImVec2(c.x, c.y + half_h)};
  // Turned about c so the downward triangle points right ((dx, dy) → (dy, −dx)
  // with y growing downwards), then mirrored about c's x so it points left.
  for (ImVec2& p : points) {
    // In a slot from (0, 0) to (20, 20) the lower tip (10, 13.5) has dx 0 and dy 3.5; it turns to
    // (13.5, 10) and mirrors to (6.5, 10), the arrow's left tip.
    float dx = p.x - c.x, dy = p.y - c.y;
    ImVec2 turned(c.x + dy, c.y - dx);
    p = ImVec2(2 * c.x - turned.x, turned.y);
  }
  return points;
}

ImVec2 menu_popup_position(ImVec2 title_min, ImVec2 title_max, ImVec2 size, ImVec2 screen_min, ImVec2 screen_max,
                           bool right_to_left) {
  float x = right_to_left ? title_max.x - size.x : title_min.x;
  // The left limit is applied last, so a menu wider than the screen keeps its left edge visible.
  x = std::max(screen_min.x, std::min(x, screen_max.x - size.x));
  float y = title_max.y;
  if (y + size.y > screen_max.y) y = std::max(screen_min.y, screen_max.y - size.y);
  return ImVec2(x, y);
}

SubmenuPlacement submenu_placement(float parent_left, float parent_right, float overlap, float top, ImVec2 size,
                                   ImVec2 screen_min, ImVec2 screen_max, bool right_to_left) {
  const float right_x = parent_right - overlap;   // its left edge, opened to the right
  const float left_end = parent_left + overlap;   // its right edge, opened to the left
  const float room_right = screen_max.x - right_x;
  const float room_left = left_end - screen_min.x;
  const bool fits_right = size.x <= room_right, fits_left = size.x <= room_left;
  bool to_left = right_to_left;
  // On a screen from 0 to 1000 with a parent from 700 to 900 and overlap 5, there is room for 105
  // on the right and 705 on the left, so a submenu 200 wide opens to the left with its right edge
  // at 705.
  if (to_left ? !fits_left : !fits_right) {
    const bool other_fits = to_left ? fits_right : fits_left;
    to_left = other_fits ? !to_left : room_left > room_right;
  }
  SubmenuPlacement p;
  float y = top;
  if (y + size.y > screen_max.y) y = screen_max.y - size.y;
  y = std::max(screen_min.y, y);
  if (to_left) {
    // Too wide for the room on the left: its left edge at the screen's.
    if (fits_left) {
      p.pos = ImVec2(left_end, y);
      p.from_right = true;
    } else {
      p.pos = ImVec2(screen_min.x, y);
    }
  } else {
    float x = right_x;
    if (x + size.x > screen_max.x) x = std::max(screen_min.x, screen_max.x - size.x);
    p.pos = ImVec2(x, y);
  }
  return p;
}

// With a glyph of 16, a list 200 wide leaves 160, while one 50 wide would leave 10 and gets 20.
float recent_search_text_width(float available, float glyph_size) {
  return std::max(20.0f, available - glyph_size - 24.0f);
}

}  // namespace nv
