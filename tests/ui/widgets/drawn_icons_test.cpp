/*
 * Checks the shapes icon_shapes returns for a target box, the lookup from filter index to icon,
 * and the vertices painting leaves in a draw list. The shape tests run without a fixture. The
 * painting tests run frames in ImGuiFixture, note the vertex count before drawing and collect the
 * colours added after it, so no pixels need to be rendered.
 */
#include "ui/widgets/drawn_icons.h"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <set>

#include "ui/text/imgui_fixture.h"

namespace nv {
namespace {

TEST(DrawnIcons, ScalingDoublesCoordinatesButNotWidthsOrRadii) {
  auto small = icon_shapes(IconKind::kAudio, ImVec2(0, 0), ImVec2(18, 18));
  auto big = icon_shapes(IconKind::kAudio, ImVec2(0, 0), ImVec2(36, 36));
  ASSERT_EQ(small.size(), 5u);  // three lines, two dots
  // The loop indexes both vectors by i, so their sizes must match first.
  ASSERT_EQ(big.size(), small.size());
  for (size_t i = 0; i < small.size(); ++i) {
    EXPECT_FLOAT_EQ(big[i].a.x, 2 * small[i].a.x) << i;
    EXPECT_FLOAT_EQ(big[i].a.y, 2 * small[i].a.y) << i;
    EXPECT_EQ(big[i].thickness, small[i].thickness) << i;
    EXPECT_EQ(big[i].radius, small[i].radius) << i;
  }
  EXPECT_EQ(big[0].thickness, 1.5f);
  EXPECT_EQ(big[3].kind, IconShape::Kind::kDot);
  EXPECT_EQ(big[3].radius, 2.5f);
}

TEST(DrawnIcons, StretchScalesEachAxisOnItsOwn) {
  auto square = icon_shapes(IconKind::kClose, ImVec2(10, 10), ImVec2(28, 28));
  auto wide = icon_shapes(IconKind::kClose, ImVec2(10, 10), ImVec2(46, 28));
  ASSERT_EQ(square.size(), 2u);
  // (4,4) on the grid: x stretched twice as far from the left edge, y the same.
  EXPECT_FLOAT_EQ(square[0].a.x, 14);
  // The box is 36 wide and 18 high: 10 + 4 * 36 / 18 = 18 across, while y keeps its scale of 1.
  EXPECT_FLOAT_EQ(wide[0].a.x, 18);
  EXPECT_FLOAT_EQ(wide[0].a.y, square[0].a.y);
}

TEST(DrawnIcons, FolderKeepsItsTwoFillsInEveryTheme) {
  auto shapes = icon_shapes(IconKind::kFolder, ImVec2(0, 0), ImVec2(18, 18));
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_TRUE(shapes[0].fixed_color);
  EXPECT_EQ(shapes[0].color, IM_COL32(224, 166, 44, 255));
  EXPECT_EQ(shapes[0].radius, 1.0f);
  EXPECT_TRUE(shapes[1].fixed_color);
  EXPECT_EQ(shapes[1].color, IM_COL32(244, 193, 69, 255));
  EXPECT_EQ(shapes[1].radius, 2.0f);
  EXPECT_FALSE(shapes[2].fixed_color);  // the outline follows the caller's colour
  EXPECT_EQ(shapes[2].kind, IconShape::Kind::kFrame);
}

TEST(DrawnIcons, EveryKindHasAtMostEightShapes) {
  // The bound is a literal, so it must be raised by hand when a kind with a value above 14 is
  // added.
  for (int k = 0; k <= 14; ++k) {
    auto shapes = icon_shapes(static_cast<IconKind>(k), ImVec2(0, 0), ImVec2(18, 18));
    EXPECT_GE(shapes.size(), 1u) << k;
    EXPECT_LE(shapes.size(), 8u) << k;
  }
}

TEST(DrawnIcons, FilterPresetsMapOntoIcons) {
  const IconKind want[] = {IconKind::kAllFiles, IconKind::kAudio,  IconKind::kCompressed, IconKind::kDocument,
                           IconKind::kExecutable, IconKind::kFolder, IconKind::kPicture,  IconKind::kVideo};
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(filter_icon_kind(i), want[i]) << i;
  // 8 is the first index past the presets; indices out of range fall back to the same icon as
  // index 0.
  EXPECT_EQ(filter_icon_kind(8), IconKind::kAllFiles);
  EXPECT_EQ(filter_icon_kind(255), IconKind::kAllFiles);
}

// The colours (without alpha: anti-aliased edges fade out) of the vertices
// added to the current window's draw list since `from`.
std::set<ImU32> vertex_colours_since(int from) {
  std::set<ImU32> colours;
  const ImDrawList* dl = ImGui::GetWindowDrawList();
  // `from` must be taken in the same frame and window, because ImGui empties the draw list when a
  // new frame begins the window.
  for (int i = from; i < dl->VtxBuffer.Size; ++i) colours.insert(dl->VtxBuffer[i].col & ~IM_COL32_A_MASK);
  return colours;
}

TEST(DrawnIcons, FolderFillsAreTheSameInTheDarkAndTheLightTheme) {
  testing::ImGuiFixture im;
  // Alpha is 0 here to match the masked colours in the set.
  const ImU32 tab = IM_COL32(224, 166, 44, 0), body = IM_COL32(244, 193, 69, 0);
  for (ImU32 outline : {IM_COL32(230, 230, 230, 255), IM_COL32(30, 30, 30, 255)}) {
    im.frame([&] {
      const int from = ImGui::GetWindowDrawList()->VtxBuffer.Size;
      paint_icon(ImGui::GetWindowDrawList(), IconKind::kFolder, ImVec2(10, 10), ImVec2(28, 28), outline);
      EXPECT_EQ(vertex_colours_since(from), (std::set<ImU32>{tab, body, outline & ~IM_COL32_A_MASK}));
    });
  }
}

TEST(DrawnIcons, IconButtonKeepsItsSizeAndShowsItsLabelWhenDisabled) {
  testing::ImGuiFixture im;
  // Inside the button, which starts at (10, 10) and measures 30 by 28.
  ImGui::GetIO().MousePos = ImVec2(20, 20);
  for (bool enabled : {true, false}) {
    ItemResponse r;
    std::set<ImU32> colours;
    // ImGui picks the hovered window at the start of a frame from windows it already knows, so the
    // first frame cannot report a hover. Each frame overwrites r and colours, and the checks below
    // see the last one.
    for (int frame = 0; frame < 3; ++frame) {
      im.frame([&] {
        // A row whose controls are lower than the button.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(1, 1));
        // The button's own frame in a colour of its own, left out below.
        for (ImGuiCol c : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive})
          ImGui::PushStyleColor(c, IM_COL32(0, 0, 255, 255));
        ImGui::SetCursorScreenPos(ImVec2(10, 10));
        const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        r = icon_button(IconKind::kDelete, "Delete selected...", enabled);
        colours = vertex_colours_since(before);
        // Erased with alpha 0, since the collected colours have lost theirs.
        colours.erase(IM_COL32(0, 0, 255, 0));
        ImGui::PopStyleColor(3);
        ImGui::PopStyleVar();
      });
    }
    EXPECT_FLOAT_EQ(r.max.x - r.min.x, 30) << enabled;
    EXPECT_FLOAT_EQ(r.max.y - r.min.y, 28) << enabled;
    EXPECT_TRUE(r.hovered) << enabled;
    EXPECT_FALSE(r.clicked);
    // With the button's frame colour erased, the label colour for the state must be the only one
    // left.
    const ImU32 want = ImGui::GetColorU32(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled) & ~IM_COL32_A_MASK;
    EXPECT_EQ(colours, std::set<ImU32>{want}) << enabled;
    // The label is the hover text, for the disabled button too.
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tip, nullptr) << enabled;
    // ImGui keeps a window after it stops being shown, so in the second pass the pointer could
    // stem from the enabled button. Active is set only if the tooltip was submitted in the latest
    // frame.
    EXPECT_TRUE(tip->Active) << enabled;
  }
}

}  // namespace
}  // namespace nv
