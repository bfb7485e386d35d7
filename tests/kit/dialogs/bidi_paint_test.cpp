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

namespace nv::kit {
namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// DejaVu Sans with Latin, Arabic and the Arabic presentation forms.
class ArabicFont : public ::testing::Test {
 protected:
  ArabicFont() {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0600, 0x06FF, 0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0};
    font_ = io.Fonts->AddFontFromFileTTF(kDejaVu, 13.0f, nullptr, ranges);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  testing::HeadlessContext ui;
  ImFont* font_ = nullptr;
};

TEST_F(ArabicFont, ArabicPiecesAreJoinedAndPlacedFromTheRight) {
  ASSERT_NE(font_, nullptr) << kDejaVu;
  ui.begin();
  FontPieceMaker maker(font_, 13.0f);
  TextPiece piece = maker.lay_out_arabic("بيت");
  ASSERT_EQ(piece.placed.glyphs.size(), 3u);
  // Initial, medial and final forms: the letters join.
  EXPECT_EQ(piece.placed.glyphs[0].draw, 0xFE91u);
  EXPECT_EQ(piece.placed.glyphs[1].draw, 0xFEF4u);
  EXPECT_EQ(piece.placed.glyphs[2].draw, 0xFE96u);
  // The first letter of the reading order sits at the right.
  EXPECT_GT(piece.placed.glyphs[0].x, piece.placed.glyphs[2].x);
  EXPECT_GT(piece.width, 0.0f);

  // A whole right-to-left sentence: the first word is the rightmost piece.
  auto layout = layout_bidi_text("بيت كبير", true, font_, 13.0f, 1e9f);
  ASSERT_EQ(layout.rows[0].pieces.size(), 2u);
  EXPECT_EQ(layout.rows[0].pieces[1].piece->glyphs, "بيت");
  ui.end();
}

}  // namespace
}  // namespace nv::kit
