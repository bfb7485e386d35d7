#pragma once
// Small icons drawn from lines, rectangles and circles when they are painted:
// the toolbar (pause, resume, stop, the four bulk actions), the Dismiss
// buttons of notices and the file-type filter button. Each is designed on an
// 18 × 18 grid and scaled into the rectangle it is given (both axes on their
// own); line widths (1.5), dot radii and corner radii are not scaled, so the
// icons stay sharp at every size.
//
// `icon_shapes` is the plain geometry, tested without a frame; `paint_icon`
// draws it; `icon_button` is the toolbar's square button holding one.
//
// Thread safety: `icon_shapes` and `filter_icon_kind` are pure; the rest runs
// on the GUI thread during a frame.

#include <imgui.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/widgets/rows.h"

namespace nv {

enum class IconKind : std::uint8_t {
  kAllFiles = 0,
  kFolder = 1,
  kAudio = 2,
  kCompressed = 3,
  kDocument = 4,
  kExecutable = 5,
  kPicture = 6,
  kVideo = 7,
  kPause = 8,
  kResume = 9,
  kExport = 10,
  kCopyTo = 11,
  kMoveTo = 12,
  kDelete = 13,
  kClose = 14,
};

// One element of an icon, in target coordinates.
struct IconShape {
  enum class Kind : std::uint8_t {
    kLine,      // a..b, 1.5 wide
    kFrame,     // rectangle outline a..b drawn inside its edge, 1.5 wide
    kFill,      // filled rectangle a..b
    kDot,       // filled circle at a
    kTriangle,  // filled a, b, c
  } kind = Kind::kLine;
  ImVec2 a{}, b{}, c{};
  float radius = 0;       // corner radius (frame, fill) or circle radius (dot)
  float thickness = 0;    // line and frame width
  bool fixed_color = false;
  ImU32 color = 0;        // the shape's own colour when fixed_color (the folder's fills)
};

inline constexpr float kIconLineWidth = 1.5f;

// The shapes of `kind` scaled into [min, max], in painting order.
std::vector<IconShape> icon_shapes(IconKind kind, ImVec2 min, ImVec2 max);

// Paints `kind` into [min, max]; every element takes `color` except the two
// folder fills, which are the same in both themes.
void paint_icon(ImDrawList* draw_list, IconKind kind, ImVec2 min, ImVec2 max, ImU32 color);

// The icon of a file-type filter (`FilterPreset` index): 0, 2, 3, 4, 5, 1, 6, 7
// for indexes 0 to 7, the all-files icon for anything else.
IconKind filter_icon_kind(unsigned preset_index);

// A square toolbar button (at least 30 × 28) showing `kind`; `label` is never
// drawn on it but shown as hover text, also when disabled. The icon takes the
// widget's text colour for its state, or the weak text colour when disabled.
ItemResponse icon_button(IconKind kind, std::string_view label, bool enabled);

}  // namespace nv
