#pragma once
// The plain geometry of menu entries: which parts an entry has and in which
// order they stand from left to right, where the marks are drawn, and the
// submenu arrow of a right-to-left interface. The drawing (menu_entries.h)
// is a thin layer over these.
//
// Thread safety: pure functions, any thread.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <vector>

namespace nv {

// The mark slot of an entry.
enum class MenuMark : std::uint8_t {
  kEmpty = 0,  // an empty slot, so plain commands line up with checkable ones
  kCheck = 1,
  kRadio = 2,
  kNone = 3,   // no slot at all: the titles of the menu bar
};

enum class EntryPart : std::uint8_t { kMark, kGlyph, kLabel, kGap, kShortcut, kArrow };

// The parts of an entry from left to right. A right-to-left entry is the
// mirror image of its left-to-right form; the gap takes all free width, so a
// shortcut or a submenu's arrow sits at the far edge (right in English, left
// in Arabic). An entry has a shortcut or an arrow, never both.
std::vector<EntryPart> menu_entry_part_order(MenuMark mark, bool has_shortcut, bool right_to_left,
                                             bool has_arrow = false);

// Width of the mark slot and the check box's side.
inline constexpr float kMenuIconWidth = 14.0f;

// One stroked or filled element of a mark, centred on the slot's centre.
struct MarkShape {
  enum class Kind : std::uint8_t { kNothing, kCheckBox, kRadio } kind = Kind::kNothing;
  ImVec2 box_min{}, box_max{};      // check box: the 12 × 12 square, corner radius 2
  std::array<ImVec2, 3> tick{};     // check box when on: the open polyline
  ImVec2 centre{};                  // radio: circle of radius 5, dot of radius 2.5 when on
  bool on = false;
};
MarkShape menu_mark_shape(MenuMark mark, bool on, ImVec2 centre);

// The three points of the left-pointing submenu arrow for the slot
// [min, max]: the box of 0.55 × width by 0.35 × height centred on the slot,
// its triangle left-top, right-top, centre-bottom, turned by −90 degrees about
// the centre, then mirrored about the centre's x.
std::array<ImVec2, 3> rtl_menu_arrow(ImVec2 min, ImVec2 max);

// Where the menu of a menu-bar title goes: below the title, starting at the
// title's left edge, or in a right-to-left interface ending at its right
// edge; moved back inside the screen when it would stick out. `size` is the
// menu's size (its previous frame's).
ImVec2 menu_popup_position(ImVec2 title_min, ImVec2 title_max, ImVec2 size, ImVec2 screen_min, ImVec2 screen_max,
                           bool right_to_left);

// Where a submenu goes: beside its parent menu (whose edges are
// `parent_left` and `parent_right`), overlapping the parent's edge by
// `overlap`, never over the rest of it. It opens on the side where the
// reading direction ends (the right, or the left in a right-to-left
// interface) when it fits there, else on the other side when it fits there,
// else on the side with more room, pushed onto the screen as far as that side
// allows. Its top is `top`, moved up to stay on screen. `size` is the
// submenu's size in its previous frame (0 before it was drawn).
//
// `pos` is its top left corner, or its top right corner when `from_right`:
// a submenu opened to the left is placed by its right edge, which stays right
// while its width is still being measured.
struct SubmenuPlacement {
  ImVec2 pos{};
  bool from_right = false;
};
SubmenuPlacement submenu_placement(float parent_left, float parent_right, float overlap, float top, ImVec2 size,
                                   ImVec2 screen_min, ImVec2 screen_max, bool right_to_left);

// Width a recent search may take in a list `available` wide whose clock glyph
// is `glyph_size` wide: available − glyph_size − 24, but at least 20.
float recent_search_text_width(float available, float glyph_size);

}  // namespace nv
