#include "ui/widgets/drawn_icons.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(DrawnIcons, ScalingDoublesCoordinatesButNotWidthsOrRadii) {
  auto small = icon_shapes(IconKind::kAudio, ImVec2(0, 0), ImVec2(18, 18));
  auto big = icon_shapes(IconKind::kAudio, ImVec2(0, 0), ImVec2(36, 36));
  ASSERT_EQ(small.size(), 5u);  // three lines, two dots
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
  EXPECT_EQ(filter_icon_kind(8), IconKind::kAllFiles);
  EXPECT_EQ(filter_icon_kind(255), IconKind::kAllFiles);
}

}  // namespace
}  // namespace nv
