#include "kit/dialogs/bidi_paint.h"

#include <gtest/gtest.h>

#include "kit/headless_context.h"

namespace nv::kit {
namespace {

// The built-in font at 13 and at 30 points, as a body and a title font.
class TwoFonts : public ::testing::Test {
 protected:
  TwoFonts() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFontConfig body;
    body.SizePixels = 13.0f;
    io.Fonts->AddFontDefault(&body);
    ImFontConfig title;
    title.SizePixels = 30.0f;
    io.Fonts->AddFontDefault(&title);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  testing::HeadlessContext ui;
};

TEST_F(TwoFonts, PicksTheNearestSizeByRatio) {
  ui.begin();
  struct Case {
    float size;
    float want;
  } cases[] = {{12, 13}, {13, 13}, {16, 13}, {20, 30}, {34, 30}, {46, 30}};
  for (const auto& c : cases) EXPECT_EQ(font_for_size(c.size, "Nelvo Find")->FontSize, c.want) << c.size;
  ui.end();
}

TEST_F(TwoFonts, FallsBackToTheDefaultFontWithoutCoverage) {
  ui.begin();
  // The built-in font has no Arabic letters at all.
  EXPECT_EQ(font_for_size(34, "مرحبا"), ImGui::GetFont());
  ui.end();
}

TEST_F(TwoFonts, LaidOutTextIsMeasuredAtTheAskedSize) {
  ui.begin();
  ImFont* font = ImGui::GetFont();
  auto small = layout_bidi_text("Exclude source root?", false, font, 13.0f, 1e9f);
  auto large = layout_bidi_text("Exclude source root?", false, font, 26.0f, 1e9f);
  EXPECT_NEAR(large.width, 2.0f * small.width, 1.0f);
  EXPECT_EQ(small.rows[0].height, 13.0f + 2.0f);
  auto wrapped = layout_bidi_text("Exclude source root?", false, font, 13.0f, small.width / 2.0f);
  EXPECT_EQ(wrapped.rows.size(), 3u);  // no two of the three words fit in half the width
  ui.end();
}

TEST(HoldsRightToLeft, OnlyTheKitsRightToLeftCharacters) {
  EXPECT_TRUE(holds_right_to_left("Version ١ مرحبا"));
  EXPECT_FALSE(holds_right_to_left("שלום 123 ١٢٣"));
  EXPECT_FALSE(holds_right_to_left(""));
}

}  // namespace
}  // namespace nv::kit
