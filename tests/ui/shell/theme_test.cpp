/*
 * Checks that the ImGui style built for the light and the dark theme carries that theme's colours
 * and the fixed sizes, and that installing a style also records which theme is in force. Expected
 * colours come from theme_colors as bytes; make_style stores floats, which rgb_of turns back into
 * bytes for comparison. The check box test goes further and draws a frame, then searches the
 * vertices ImGui produced for the border colour.
 */
#include "ui/shell/theme.h"

#include <gtest/gtest.h>

#include "ui/text/imgui_fixture.h"
#include "ui/widgets/text_buttons.h"

namespace nv {
namespace {

// ImGui keeps each channel as a float from 0 to 1. Adding 0.5 before the cast rounds to the
// nearest byte, so a channel stored as 38/255 comes back as 38 even if the product lands at 37.99.
// Alpha is dropped.
Rgb rgb_of(const ImVec4& c) {
  auto ch = [](float v) { return static_cast<std::uint8_t>(v * 255.0f + 0.5f); };
  return {ch(c.x), ch(c.y), ch(c.z)};
}

TEST(Theme, ColoursOfBothThemes) {
  for (bool dark : {false, true}) {
    const ThemeColors t = theme_colors(dark);
    const ImGuiStyle style = make_style(ImGuiStyle(), dark);
    EXPECT_EQ(rgb_of(style.Colors[ImGuiCol_Text]), t.text) << dark;
    EXPECT_EQ(rgb_of(style.Colors[ImGuiCol_WindowBg]), t.window_fill) << dark;
    EXPECT_EQ(rgb_of(style.Colors[ImGuiCol_FrameBg]), t.text_field) << dark;
    EXPECT_EQ(rgb_of(style.Colors[ImGuiCol_Header]), t.selection_fill) << dark;
    EXPECT_EQ(rgb_of(style.Colors[ImGuiCol_TableRowBgAlt]), t.faint_background) << dark;
    EXPECT_EQ(rgb_of(style.Colors[ImGuiCol_Border]), t.inactive_border) << dark;
    EXPECT_EQ(rgb_of(style.Colors[ImGuiCol_ButtonHovered]), t.hovered_fill) << dark;
  }
  EXPECT_EQ(theme_colors(true).text, (Rgb{225, 225, 225}));
  EXPECT_EQ(theme_colors(false).selection_fill, (Rgb{204, 232, 255}));
  EXPECT_EQ(theme_colors(true).window_fill, (Rgb{38, 38, 38}));
}

// Regression: an unticked check box was a white square on the white window
// of the light theme, so it could not be seen.
TEST(Theme, AnUntickedCheckBoxIsFramedInBothThemes) {
  for (bool dark : {false, true}) {
    testing::ImGuiFixture im;
    ImGui::GetStyle() = make_style(ImGui::GetStyle(), dark);
    bool value = false;
    ImVec2 box_min, box_max;
    im.frame([&] {
      ImGui::SetCursorScreenPos(ImVec2(100, 100));
      text_check_box("box", value, "Look inside compressed files");
      // The box is taken as the square of frame height at the left end of the item, which keeps
      // the label's vertices further right out of the count.
      const float box = ImGui::GetFrameHeight();
      box_min = ImGui::GetItemRectMin();
      box_max = ImVec2(box_min.x + box, box_min.y + box);
    });
    const ImU32 border = ImGui::GetColorU32(ImGuiCol_Border);
    int framed = 0;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
      for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
        // One pixel of slack on each side, because outlines can have vertices slightly outside the
        // item's rectangle.
        const bool on_box = v.pos.x >= box_min.x - 1 && v.pos.x <= box_max.x + 1 && v.pos.y >= box_min.y - 1 &&
                            v.pos.y <= box_max.y + 1;
        framed += on_box && v.col == border;
      }
    }
    EXPECT_GT(framed, 0) << (dark ? "dark" : "light");
    EXPECT_EQ(rgb_of(ImGui::GetStyle().Colors[ImGuiCol_Border]), theme_colors(dark).inactive_border);
    // Border-coloured vertices alone do not make the box visible: the border must also differ from
    // the window behind it.
    EXPECT_NE(theme_colors(dark).inactive_border, theme_colors(dark).window_fill);
  }
}

TEST(Theme, SwitchingKeepsSpacingAndRadius) {
  ImGuiStyle style = make_style(ImGuiStyle(), /*dark=*/true);
  style.WindowPadding = ImVec2(11, 12);  // an unrelated size survives
  style = make_style(style, /*dark=*/false);
  EXPECT_EQ(style.ItemSpacing.x, 6.0f);
  EXPECT_EQ(style.ItemSpacing.y, 2.0f);
  EXPECT_EQ(style.FrameRounding, 2.0f);
  EXPECT_EQ(style.FrameBorderSize, 1.0f);
  EXPECT_EQ(style.WindowPadding.x, 11.0f);
  EXPECT_EQ(rgb_of(style.Colors[ImGuiCol_Text]), theme_colors(false).text);
}

TEST(Theme, InstallRecordsTheTheme) {
  ImGuiContext* ctx = ImGui::CreateContext();
  install_style(ctx, make_style(ImGuiStyle(), true), true);
  EXPECT_TRUE(ui_theme_is_dark());
  // CreateContext makes a new context current only if there was none, so it is selected explicitly
  // before GetStyle reads from it.
  ImGui::SetCurrentContext(ctx);
  EXPECT_EQ(ImGui::GetStyle().ItemSpacing.x, 6.0f);
  install_style(ctx, make_style(ImGuiStyle(), false), false);
  EXPECT_FALSE(ui_theme_is_dark());
  ImGui::DestroyContext(ctx);
}

TEST(RowPalette, BothThemes) {
  // Rows have a palette of their own: the dark window_fill is 30 here but 38 in theme_colors.
  EXPECT_EQ(row_palette(true).window_fill, (Rgb{30, 30, 30}));
  EXPECT_EQ(row_palette(true).alternate_fill, (Rgb{43, 43, 43}));
  EXPECT_EQ(row_palette(false).secondary_text, (Rgb{100, 100, 100}));
  EXPECT_EQ(row_palette(false).window_fill, (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace nv
