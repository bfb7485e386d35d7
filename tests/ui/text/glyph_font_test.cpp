#include <gtest/gtest.h>

#include "ui/text/imgui_fixture.h"
#include "ui/text/bidi_galley.h"
#include "ui/text/bidi_layout.h"
#include "kit/text/glyph_draw.h"
#include "ui/text/galley_draw.h"
#include "kit/text/glyph_font_metrics.h"

namespace nv {
namespace {

TEST(GlyphFont, LamAlefLigatureWithARealFont) {
  testing::ImGuiFixture im;
  ASSERT_TRUE(im.has_real_font()) << "DejaVu Sans is needed: " << testing::kDejaVuSans;
  FontMetrics m(im.font(), 13.0f);
  ASSERT_NE(im.font()->FindGlyphNoFallback(0xFEFB), nullptr);
  // lam + alef: the lam's place draws nothing, the alef's the ligature.
  TextGalley g = ui_text_galley(layout_ui_text(m, "\u0644\u0627", true));
  ASSERT_EQ(g.rows[0].glyphs.size(), 2u);
  EXPECT_EQ(g.rows[0].glyphs[0].draw, 0xFEFFu);
  EXPECT_EQ(g.rows[0].glyphs[0].advance, 0.0f);
  EXPECT_EQ(g.rows[0].glyphs[1].draw, 0xFEFBu);
  EXPECT_EQ(g.width, m.advance(0xFEFB));
  EXPECT_GT(g.width, 0.0f);
  // Narrower than the two letters drawn apart.
  EXPECT_LT(g.width, m.advance(0x0644) + m.advance(0x0627));
}

TEST(GlyphFont, EveryPresentationFormOfAWordIsInTheFont) {
  testing::ImGuiFixture im;
  ASSERT_TRUE(im.has_real_font());
  FontMetrics m(im.font(), 13.0f);
  TextGalley g = ui_text_galley(layout_ui_text(m, "\u0627\u0644\u0628\u062D\u062B \u0633\u0644\u0627\u0645", true));
  for (const auto& gl : g.rows[0].glyphs) {
    if (draws_nothing(gl.draw) || gl.draw == U' ') continue;
    EXPECT_NE(im.font()->FindGlyphNoFallback(imgui_char(gl.draw)), nullptr) << std::hex << static_cast<uint32_t>(gl.draw);
  }
}

TEST(GlyphFont, ArabicMarksSitOverTheirLettersWithARealFont) {
  // Regression: the damma of a word's first letter (the undo row's first
  // word, "Exclusions updated") was drawn detached to the right of the word.
  // DejaVu draws its Arabic marks right of their origin; each mark's shape
  // must lie over its own letter's, wherever that letter stands.
  testing::ImGuiFixture im;
  ASSERT_TRUE(im.has_real_font());
  FontMetrics m(im.font(), 14.0f);
  struct Case {
    const char* text;
    std::vector<std::pair<size_t, size_t>> mark_on;  // (mark, letter) character indices
  };
  const Case cases[] = {
      {"اُستبعد", {{1, 0}}},                  // alef with damma first
      {"حُدِّثت", {{1, 0}, {3, 2}, {4, 2}}},  // damma; shadda and kasra on dal
      {"ملف اُ", {{5, 4}}},                                // a mark on the last letter
  };
  for (const Case& c : cases) {
    for (bool rtl_ui : {true, false}) {
      TextGalley g = ui_text_galley(layout_ui_text(m, c.text, rtl_ui));
      const auto& gl = g.rows[0].glyphs;
      for (auto [mark, letter] : c.mark_on) {
        InkSpan mi = m.ink(gl[mark].draw), li = m.ink(gl[letter].draw);
        float mark_mid = gl[mark].x + mi.centre();
        EXPECT_GE(mark_mid, gl[letter].x + li.left - 0.5f) << c.text << " mark " << mark;
        EXPECT_LE(mark_mid, gl[letter].x + li.right + 0.5f) << c.text << " mark " << mark;
      }
    }
  }
}

TEST(GlyphFont, MetricsScaleWithSize) {
  testing::ImGuiFixture im;
  FontMetrics small(im.font(), 13.0f), big(im.font(), 26.0f);
  EXPECT_FLOAT_EQ(big.advance(U'a'), 2 * small.advance(U'a'));
  EXPECT_EQ(big.line_height(), 26.0f);
  EXPECT_EQ(imgui_char(0x1F600), 0xFFFD);
  EXPECT_EQ(imgui_char(0x0628), 0x0628);
}

TEST(GlyphFont, DrawingSkipsInvisibleCharacters) {
  testing::ImGuiFixture im;
  FontMetrics m(im.font(), 13.0f);
  int quads_visible = 0, quads_hidden = 0;
  im.frame([&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    int before = dl->VtxBuffer.Size;
    draw_galley(dl, im.font(), 13.0f, ImVec2(10, 10), IM_COL32_WHITE,
                ui_text_galley(layout_ui_text(m, "ab", false)));
    quads_visible = (dl->VtxBuffer.Size - before) / 4;
    before = dl->VtxBuffer.Size;
    draw_galley(dl, im.font(), 13.0f, ImVec2(10, 30), IM_COL32_WHITE,
                ui_text_galley(layout_ui_text(m, "\u202E\u2066\u200D\uFEFF \u2069", false)));
    quads_hidden = (dl->VtxBuffer.Size - before) / 4;
  });
  EXPECT_EQ(quads_visible, 2);
  EXPECT_EQ(quads_hidden, 0);
}

TEST(GlyphFont, LongTextAddsVerticesOnlyForWhatIsVisible) {
  // A 64 KB name in the Arabic interface: every glyph outside the clip
  // rectangle is skipped, so the vertex count follows the visible width.
  testing::ImGuiFixture im;
  FontMetrics m(im.font(), 13.0f);
  std::string text;
  while (text.size() < 65535) text += "\u0645\u0644\u0641 report ";
  TextGalley wide = ui_text_galley(layout_ui_text(m, text, true));
  TextGalley wrapped = ui_text_galley(layout_ui_text(m, text, true, 300.0f));
  ASSERT_GT(wide.width, 100000.0f);
  ASSERT_GT(wrapped.height, 10000.0f);
  int wide_vertices = 0, wrapped_vertices = 0;
  im.frame([&] {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRect(ImVec2(0, 0), ImVec2(300, 100));
    int before = dl->VtxBuffer.Size;
    draw_galley(dl, im.font(), 13.0f, ImVec2(0, 10), IM_COL32_WHITE, wide);
    wide_vertices = dl->VtxBuffer.Size - before;
    before = dl->VtxBuffer.Size;
    draw_galley(dl, im.font(), 13.0f, ImVec2(0, 0), IM_COL32_WHITE, wrapped);
    wrapped_vertices = dl->VtxBuffer.Size - before;
    dl->PopClipRect();
  });
  // 300 px of 13 px text holds well under 150 glyphs a row.
  EXPECT_GT(wide_vertices, 0);
  EXPECT_LT(wide_vertices, 4 * 150);
  EXPECT_GT(wrapped_vertices, 0);
  EXPECT_LT(wrapped_vertices, 4 * 150 * 10);  // a few rows of 300 px in 100 px of height
}

}  // namespace
}  // namespace nv
