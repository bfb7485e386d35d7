#pragma once
// The program's look: ImGui's dark or light colours with the program's own
// colours, spacing and corner radius on top.
//
// GUI thread only. The style is per ImGui context; native windows copy the main
// window's style at the start of each of their frames, so one install_style on
// the main context reaches them all.

#include <cstdint>

#include <imgui.h>

namespace nv {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  ImVec4 vec4(float alpha = 1.0f) const { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, alpha); }
  ImU32 u32(std::uint8_t alpha = 255) const { return IM_COL32(r, g, b, alpha); }
  bool operator==(const Rgb&) const = default;
};

// The theme's own colours (all opaque).
struct ThemeColors {
  Rgb text;                  // normal text
  Rgb inactive_border;       // border of widgets at rest (width 1)
  Rgb hovered_fill;          // weak fill of hovered widgets
  Rgb text_field;            // background of text-entry fields
  Rgb selection_fill;
  Rgb selection_stroke;      // width 1
  Rgb faint_background;      // striped rows
  Rgb extreme_background;
  Rgb window_fill;
  Rgb panel_fill;
};

ThemeColors theme_colors(bool dark);

inline constexpr float kWidgetCornerRadius = 2.0f;
inline constexpr float kItemSpacingX = 6.0f;
inline constexpr float kItemSpacingY = 2.0f;

// `base` with its colours replaced by ImGui's dark or light set and the theme's
// overrides, the item spacing 6 x 2 and the corner radius 2. Sizes other than
// those are kept from `base`.
ImGuiStyle make_style(const ImGuiStyle& base, bool dark);

// Installs `style` in `ctx` and records whether the theme in force is dark.
void install_style(ImGuiContext* ctx, const ImGuiStyle& style, bool dark);

// Whether the style installed last is the dark one.
bool ui_theme_is_dark();

}  // namespace nv

namespace nv {

// The four colours of the main window's panels and results table, chosen by the
// theme: window fill, alternate (striped and panel) fill, text, secondary text.
struct RowPalette {
  Rgb window_fill;
  Rgb alternate_fill;
  Rgb text;
  Rgb secondary_text;
};

RowPalette row_palette(bool dark);

}  // namespace nv
