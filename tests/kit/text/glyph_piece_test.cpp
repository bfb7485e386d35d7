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

// Marks whose shapes lie on either side of their origin, as real fonts draw
// them: DejaVu's Arabic marks right of it, Latin combining marks left of it.
class MarkInkMetrics : public FakeMetrics {
 public:
  InkSpan ink(char32_t cp) const override {
    if (cp == 0x064F) return {2.0f, 6.0f};    // damma, right of its origin
    if (cp == 0x0301) return {-7.0f, -3.0f};  // acute, left of its origin
    if (cp == 0xFE8D) return {3.0f, 5.0f};    // isolated alef: a thin stroke
    return FakeMetrics::ink(cp);
  }
  float advance(char32_t cp) const override { return cp == 0x0301 ? 0.0f : FakeMetrics::advance(cp); }
};

TEST(GlyphPiece, MarkIsCentredOverItsLetterWhereverItsShapeLies) {
  // Regression: marks were placed with their origin at the right edge of the
  // letter, so a damma on a word's first letter was drawn past the word.
  MarkInkMetrics m;
  struct Case {
    std::vector<GlyphSource> sources;
    size_t base, mark;
  };
  const Case cases[] = {
      {{{0xFE8D, 0}, {0x064F, 2}, {0xFEB3, 4}}, 0, 1},  // alef, damma, seen: first letter
      {{{0xFEB3, 0}, {0xFE8D, 2}, {0x064F, 4}}, 1, 2},  // the same on the last letter
      {{{0xFEB3, 0}, {0xFE8D, 2}, {0x0301, 4}}, 1, 2},  // a mark drawn left of its origin
  };
  for (const Case& c : cases) {
    GlyphPiece p = place_glyphs_rtl(m, c.sources);
    EXPECT_EQ(p.width, 20.0f);
    const PlacedGlyph& base = p.glyphs[c.base];
    const PlacedGlyph& mark = p.glyphs[c.mark];
    EXPECT_EQ(mark.advance, 0.0f);
    EXPECT_FLOAT_EQ(mark.x + m.ink(mark.draw).centre(), base.x + m.ink(base.draw).centre())
        << std::hex << static_cast<uint32_t>(mark.draw);
  }
}

}  // namespace
}  // namespace nv
