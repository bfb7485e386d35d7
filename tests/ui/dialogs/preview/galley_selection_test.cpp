#include "ui/dialogs/preview/galley_selection.h"

#include <gtest/gtest.h>

#include "ui/text/bidi_layout.h"
#include "ui/text/fake_metrics.h"

namespace nv {
namespace {

TextGalley lay_out(std::string_view text, float wrap = kNoWrap) {
  testing::FakeMetrics metrics;
  return ui_text_galley(layout_ui_text(metrics, text, /*prefer_rtl=*/false, wrap));
}

TEST(GalleySelection, OffsetsUnderThePointer) {
  // Latin glyphs are 10 wide, spaces 4: "ab cd" puts c at 24..34.
  const TextGalley latin = lay_out("ab cd\nxyz");
  struct Case {
    float x, y;
    std::size_t want;
  } latin_cases[] = {
      {-50, 5, 0}, {4, 5, 0},  {6, 5, 1},   {26, 5, 3},  {33, 5, 4},   {500, 5, 5},
      {1, 20, 6},  {16, 20, 8}, {500, 20, 9}, {3, -40, 0}, {500, 400, 9},
  };
  for (const Case& c : latin_cases) EXPECT_EQ(galley_offset_at(latin, c.x, c.y), c.want) << c.x << "," << c.y;

  // An Arabic line runs from the right: its first letter is rightmost, and
  // the right half of a letter stands for the edge before it in the text.
  const TextGalley arabic = lay_out("\u0645\u0631\u062D");  // three letters, two bytes each
  const float right = arabic.rows[0].x + arabic.rows[0].width;
  EXPECT_EQ(galley_offset_at(arabic, right - 1, 5), 0u);
  EXPECT_EQ(galley_offset_at(arabic, right - 9, 5), 2u);
  EXPECT_EQ(galley_offset_at(arabic, arabic.rows[0].x + 1, 5), 6u);
  EXPECT_EQ(galley_offset_at(TextGalley{}, 3, 3), 0u);
}

TEST(GalleySelection, BoxesMergePerRowAndCoverOnlyTheRowsAsked) {
  const TextGalley g = lay_out("ab cd\nxyz");
  EXPECT_EQ(galley_selection_boxes(g, 1, 4, 0, 100),
            (std::vector<SelectionBox>{{10, 0, 34, g.rows[0].height}}));
  const auto both = galley_selection_boxes(g, 4, 8, 0, 100);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].left, 34);  // "d"
  EXPECT_EQ(both[1].top, g.rows[1].y);
  EXPECT_EQ(both[1].right, 20);
  // Only the second row is in view.
  EXPECT_EQ(galley_selection_boxes(g, 0, 9, g.rows[1].y + 1, 100).size(), 1u);
  EXPECT_TRUE(galley_selection_boxes(g, 3, 3, 0, 100).empty());
  // An Arabic selection is one box from the right edge.
  const TextGalley arabic = lay_out("\u0645\u0631\u062D");
  const auto boxes = galley_selection_boxes(arabic, 0, 4, 0, 100);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].right, arabic.rows[0].x + arabic.rows[0].width);
  EXPECT_EQ(boxes[0].right - boxes[0].left, 20);
}

}  // namespace
}  // namespace nv
