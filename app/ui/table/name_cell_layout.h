#pragma once
// Where the items of a Name cell go, in reading order from the cell's
// starting edge (left, or right in a right-to-left UI): the group arrow of a
// header row, the indent of a location row, the kind icon, the name, and the
// count badge of a header row. The name gets the room the other items leave,
// so the badge is never pushed out of the cell.
//
// The sizes are all known before drawing (the texts are measured), so the
// cell is placed exactly in its first frame, without remembering sizes from
// frame to frame.
//
// Thread safety: pure function.

namespace nv {

inline constexpr float kLocationIndent = 22.0f;

struct NameCellItems {
  float arrow_width = 0;   // 0: no arrow
  bool indent = false;     // a location row of an expanded group
  float name_width = 0;    // the whole name's width
  float badge_width = 0;   // 0: no badge
  float spacing = 6.0f;    // between items
};

// Left edges (screen x) of each item; the name's width is what it may use.
struct NameCellPlacement {
  float arrow_x = 0;
  float icon_x = 0;
  float name_x = 0;
  float name_width = 0;
  float badge_x = 0;
};

NameCellPlacement place_name_cell(const NameCellItems& items, float left, float right, bool right_to_left);

}  // namespace nv
