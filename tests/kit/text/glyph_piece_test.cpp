#include "kit/text/glyph_piece.h"

#include <gtest/gtest.h>

#include "kit/text/fake_glyph_metrics.h"

namespace nv {
namespace {

using testing::FakeMetrics;

TEST(GlyphPiece, LeftToRightInOrder) {
  FakeMetrics m;
  GlyphPiece p = lay_out_run(m, "a b", false);
  ASSERT_EQ(p.glyphs.size(), 3u);
  EXPECT_EQ(p.glyphs[0].x, 0.0f);
  EXPECT_EQ(p.glyphs[1].x, 10.0f);
  EXPECT_EQ(p.glyphs[2].x, 14.0f);
  EXPECT_EQ(p.width, 24.0f);
  EXPECT_EQ(p.height, 14.0f);
}

TEST(GlyphPiece, RightToLeftShapedRun) {
  FakeMetrics m;
  GlyphPiece p = lay_out_run(m, "\xD9\x84\xD8\xA7", true);  // lam, alef
  ASSERT_EQ(p.glyphs.size(), 2u);
  EXPECT_EQ(p.glyphs[0].draw, 0xFEFFu);
  EXPECT_EQ(p.glyphs[0].advance, 0.0f);
  EXPECT_EQ(p.glyphs[0].byte, 0u);
  EXPECT_EQ(p.glyphs[1].draw, 0xFEFBu);
  EXPECT_EQ(p.glyphs[1].byte, 2u);
  EXPECT_EQ(p.glyphs[1].x, 0.0f);
  EXPECT_EQ(p.width, 10.0f);
}

TEST(GlyphPiece, InvisibleCharactersTakeNoRoom) {
  const char32_t invisible[] = {0x0, 0x0A, 0x0D, 0x7F, 0x85, 0xAD, 0x200B, 0x200D, 0x200E, 0x200F,
                                0x202A, 0x202E, 0x2060, 0x2066, 0x2069, 0xFEFF, 0xFE0F, 0x061C};
  for (char32_t cp : invisible) EXPECT_TRUE(draws_nothing(cp)) << std::hex << static_cast<uint32_t>(cp);
  const char32_t visible[] = {U'\t', U' ', U'a', 0xA0, 0x0628, 0xFEFB, 0x2026, 0x203A};
  for (char32_t cp : visible) EXPECT_FALSE(draws_nothing(cp)) << std::hex << static_cast<uint32_t>(cp);
  FakeMetrics m;
  GlyphPiece p = lay_out_run(m, "a\u200Bb", false);
  EXPECT_EQ(p.width, 20.0f);
}

TEST(GlyphPiece, MarkWithoutALetterStandsAlone) {
  FakeMetrics m;
  std::vector<GlyphSource> s{{0x064E, 0}, {0x0628, 2}};
  GlyphPiece p = place_glyphs_rtl(m, s);
  EXPECT_EQ(p.width, 10.0f);
  EXPECT_EQ(p.glyphs[1].x, 0.0f);
}

}  // namespace
}  // namespace nv
