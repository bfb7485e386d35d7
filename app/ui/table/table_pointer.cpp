#include "ui/table/table_pointer.h"

#include <cmath>

namespace nv {
namespace {

float distance(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool on_row(const PointerTarget& t) { return t.kind == PointerTarget::Kind::row; }

// A click of `button` ended in this frame: released where it was pressed, on
// a row or an arrow, without going far. Gives what it was pressed on.
std::optional<PointerTarget> finished_click(const PointerFrame& f, const PointerMemory& m, int button) {
  if (!f.released[button] || m.went_far[button]) return std::nullopt;
  if (m.press[button].kind == PointerTarget::Kind::none) return std::nullopt;
  return m.press[button];
}

}  // namespace

void handle_table_pointer(const PointerFrame& f, const PointerRows& rows, PointerMemory& m,
                          ResultsTableOutput& out) {
  // Presses: where each button went down.
  for (int b = 0; b < kPointerButtons; ++b) {
    if (f.pressed[b]) {
      m.press[b] = f.target;
      m.press_pos[b] = f.pos;
      m.press_time[b] = f.time;
      m.went_far[b] = false;
    } else if (f.down[b] && f.pos_valid && distance(f.pos, m.press_pos[b]) >= kClickMaxDistance) {
      m.went_far[b] = true;
    }
  }

  // Press memory of drag-outs: a new primary press, or no button down, ends
  // the last press; a press on a selected row arms the next drag-out.
  if (f.pressed[kPrimaryButton] || !f.any_down) {
    out.drag_started = false;
    out.drag_press.reset();
  }
  if (f.pressed[kPrimaryButton] && on_row(f.target) && rows.selected(f.target.row))
    out.drag_press = rows.entry(f.target.row);

  // Group arrows.
  std::optional<PointerTarget> primary = finished_click(f, m, kPrimaryButton);
  if (primary && primary->kind == PointerTarget::Kind::arrow)
    out.group_toggle = GroupToggle{primary->row, GroupToggleMode::toggle};

  // Drag-out: from the row of the press, once far enough.
  const PointerTarget& pressed = m.press[kPrimaryButton];
  if (f.down[kPrimaryButton] && !f.pressed[kPrimaryButton] && on_row(pressed) && !out.drag_started &&
      f.any_down && !out.group_toggle && f.pos_valid && out.drag_press.has_value() &&
      out.drag_press == rows.entry(pressed.row) && rows.selected(pressed.row)) {
    float offset = distance(f.pos, m.press_pos[kPrimaryButton]);
    if (std::isfinite(offset) && offset >= kClickMaxDistance) {
      out.drag_request = pressed.row;
      out.drag_started = true;
    }
  }

  // Clicks and double clicks, on release.
  if (primary && primary->kind == PointerTarget::Kind::row) {
    RowIndex row = primary->row;
    out.click = RowClick{row, f.ctrl, f.shift};
    const double press_time = m.press_time[kPrimaryButton];
    const Point2 press_pos = m.press_pos[kPrimaryButton];
    if (m.last_click_row == row && press_time - m.last_click_press_time <= f.double_click_time &&
        distance(press_pos, m.last_click_press_pos) < kClickMaxDistance) {
      out.open_request = row;
      m.last_click_row.reset();  // a third click starts afresh
    } else {
      m.last_click_row = row;
      m.last_click_press_time = press_time;
      m.last_click_press_pos = press_pos;
    }
  } else if (primary) {
    m.last_click_row.reset();
  }

  // Secondary clicks select an unselected row alone and open the menu.
  std::optional<PointerTarget> secondary = finished_click(f, m, kSecondaryButton);
  if (secondary && secondary->kind == PointerTarget::Kind::row) {
    RowIndex row = secondary->row;
    if (!rows.selected(row)) out.click = RowClick{row, false, false};
    out.context_menu = ContextMenuOpen{row, f.pos};
  }

  for (int b = 0; b < kPointerButtons; ++b)
    if (f.released[b]) m.press[b] = PointerTarget{};
}

}  // namespace nv
