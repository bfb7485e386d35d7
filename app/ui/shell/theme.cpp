/*
 * Builds an ImGui style from a small set of colours and puts it into a context. The colours are
 * laid over ImGui's own dark or light set in a copy of a base style; installing a style also sets
 * a process-wide flag, for code that has to pick a colour by theme. That flag reads as light until
 * a style is installed. The row palette is a table of its own and takes the theme as an argument.
 */
#include "ui/shell/theme.h"

#include <atomic>

namespace nv {
namespace {

// Relaxed order is enough, as the flag stands alone and no other data is published through it.
std::atomic<bool> g_dark{false};

}  // namespace

ThemeColors theme_colors(bool dark) {
  if (dark) {
    return ThemeColors{
        .text = {225, 225, 225},
        .inactive_border = {85, 85, 85},
        .hovered_fill = {51, 61, 71},
        .text_field = {20, 20, 20},
        .selection_fill = {38, 79, 120},
        .selection_stroke = {240, 240, 240},
        .faint_background = {40, 40, 40},
        .extreme_background = {20, 20, 20},
        .window_fill = {38, 38, 38},
        .panel_fill = {30, 30, 30},
    };
  }
  return ThemeColors{
      .text = {30, 30, 30},
      .inactive_border = {170, 170, 170},
      .hovered_fill = {229, 243, 255},
      .text_field = {255, 255, 255},
      .selection_fill = {204, 232, 255},
      .selection_stroke = {10, 10, 10},
      .faint_background = {240, 240, 240},
      .extreme_background = {255, 255, 255},
      .window_fill = {255, 255, 255},
      .panel_fill = {255, 255, 255},
  };
}

// The full ImGui set goes in first, so entries not assigned below keep ImGui's colours; calling it
// after the overrides would wipe them out.
ImGuiStyle make_style(const ImGuiStyle& base, bool dark) {
  ImGuiStyle style = base;
  if (dark) {
    ImGui::StyleColorsDark(&style);
  } else {
    ImGui::StyleColorsLight(&style);
  }
  const ThemeColors t = theme_colors(dark);
  ImVec4* c = style.Colors;
  // Resting buttons and grabs: a neutral grey one step away from the window.
  const Rgb rest = dark ? Rgb{60, 60, 60} : Rgb{230, 230, 230};
  // Pressed moves further from the window fill than rest does: 60 to 70 on dark, 230 down to 204
  // on light.
  const Rgb pressed = dark ? Rgb{70, 70, 70} : Rgb{204, 204, 204};
  const Rgb disabled = dark ? Rgb{140, 140, 140} : Rgb{140, 140, 140};

  c[ImGuiCol_Text] = t.text.vec4();
  c[ImGuiCol_TextDisabled] = disabled.vec4();
  c[ImGuiCol_WindowBg] = t.window_fill.vec4();
  // Fully transparent, so a child region shows the fill of the window behind it.
  c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_PopupBg] = t.window_fill.vec4();
  c[ImGuiCol_MenuBarBg] = t.panel_fill.vec4();
  c[ImGuiCol_Border] = t.inactive_border.vec4();
  c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_FrameBg] = t.text_field.vec4();
  c[ImGuiCol_FrameBgHovered] = t.hovered_fill.vec4();
  // A field being edited goes back to its resting fill instead of keeping the hover colour.
  c[ImGuiCol_FrameBgActive] = t.text_field.vec4();
  c[ImGuiCol_TitleBg] = t.panel_fill.vec4();
  c[ImGuiCol_TitleBgActive] = t.faint_background.vec4();
  c[ImGuiCol_TitleBgCollapsed] = t.panel_fill.vec4();
  c[ImGuiCol_ScrollbarBg] = t.extreme_background.vec4();
  c[ImGuiCol_CheckMark] = t.text.vec4();
  c[ImGuiCol_SliderGrab] = t.selection_fill.vec4();
  c[ImGuiCol_SliderGrabActive] = t.selection_fill.vec4();
  c[ImGuiCol_Button] = rest.vec4();
  c[ImGuiCol_ButtonHovered] = t.hovered_fill.vec4();
  c[ImGuiCol_ButtonActive] = pressed.vec4();
  c[ImGuiCol_Header] = t.selection_fill.vec4();
  c[ImGuiCol_HeaderHovered] = t.hovered_fill.vec4();
  c[ImGuiCol_HeaderActive] = t.selection_fill.vec4();
  c[ImGuiCol_Separator] = t.inactive_border.vec4();
  c[ImGuiCol_Tab] = rest.vec4();
  c[ImGuiCol_TabHovered] = t.hovered_fill.vec4();
  c[ImGuiCol_TabActive] = t.selection_fill.vec4();
  c[ImGuiCol_TableHeaderBg] = t.panel_fill.vec4();
  c[ImGuiCol_TableBorderStrong] = t.inactive_border.vec4();
  c[ImGuiCol_TableBorderLight] = t.faint_background.vec4();
  // Plain rows let the background through; only the alternate rows are painted, which makes the
  // stripes.
  c[ImGuiCol_TableRowBg] = ImVec4(0, 0, 0, 0);
  c[ImGuiCol_TableRowBgAlt] = t.faint_background.vec4();
  c[ImGuiCol_TextSelectedBg] = t.selection_fill.vec4();
  c[ImGuiCol_NavHighlight] = t.selection_stroke.vec4();

  style.FrameBorderSize = 1.0f;
  style.FrameRounding = kWidgetCornerRadius;
  style.GrabRounding = kWidgetCornerRadius;
  style.TabRounding = kWidgetCornerRadius;
  style.ItemSpacing = ImVec2(kItemSpacingX, kItemSpacingY);
  return style;
}

// GetStyle works on the current context, so `ctx` is made current for the copy and the earlier one
// is put back. The flag comes from `dark` and not from the style, so the caller must pass the
// value the style was made with.
void install_style(ImGuiContext* ctx, const ImGuiStyle& style, bool dark) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(ctx);
  ImGui::GetStyle() = style;
  ImGui::SetCurrentContext(previous);
  g_dark.store(dark, std::memory_order_relaxed);
}

bool ui_theme_is_dark() { return g_dark.load(std::memory_order_relaxed); }

}  // namespace nv

namespace nv {

// The values follow the field order of RowPalette. They are not those of theme_colors throughout:
// the dark window fill is 30 here and 38 there.
RowPalette row_palette(bool dark) {
  if (dark) return {{30, 30, 30}, {43, 43, 43}, {225, 225, 225}, {150, 150, 150}};
  return {{255, 255, 255}, {240, 240, 240}, {30, 30, 30}, {100, 100, 100}};
}

}  // namespace nv
