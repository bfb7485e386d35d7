#include "ui/text/bidi_layout.h"

#include <gtest/gtest.h>

#include "ui/text/fake_metrics.h"
#include "ui/text/bidi_galley.h"
#include "ui/text/bidi_paragraph.h"

namespace nv {
namespace {

using testing::FakeMetrics;
using testing::visual_chars;
using testing::visual_drawn;

// Arabic words in reading order.
const std::string kSalam = "سلام";    // peace
const std::string kMalaf = "ملف";     // file
const std::string kTaqrir = "تقرير";  // report

// The characters of `s` in reverse order: an Arabic word as it shows left to right.
std::string rev(const std::string& s) {
  std::vector<char32_t> cps;
  for (size_t pos = 0; pos < s.size();) cps.push_back(decode_utf8(s, pos));
  std::string out;
  for (size_t i = cps.size(); i > 0; --i) append_utf8(out, cps[i - 1]);
  return out;
}

TextGalley lay(const std::string& text, bool prefer_rtl, float wrap = kNoWrap,
               FormattingPolicy policy = FormattingPolicy::kProgramText) {
  FakeMetrics m;
  return ui_text_galley(layout_ui_text(m, text, prefer_rtl, wrap, policy));
}

TEST(BidiLayout, EmptyTextIsOneEmptyRow) {
  FakeMetrics m;
  BidiLayout l = layout_ui_text(m, "", false);
  ASSERT_EQ(l.rows.size(), 1u);
  EXPECT_EQ(l.rows[0].width, 0.0f);
  EXPECT_EQ(l.rows[0].height, 14.0f + 2.0f);
  EXPECT_EQ(l.width, 0.0f);
  EXPECT_EQ(l.height, 16.0f);
}

TEST(BidiLayout, TrailingLineFeedGivesEmptyLastRow) {
  FakeMetrics m;
  BidiLayout l = layout_ui_text(m, "abc\n", false);
  ASSERT_EQ(l.rows.size(), 2u);
  EXPECT_TRUE(l.rows[0].ends_with_newline);
  EXPECT_EQ(l.rows[0].start, 0u);
  EXPECT_EQ(l.rows[0].end, 3u);
  EXPECT_FALSE(l.rows[1].ends_with_newline);
  EXPECT_EQ(l.rows[1].start, 4u);
  EXPECT_EQ(l.rows[1].end, 4u);
  EXPECT_EQ(l.rows[1].width, 0.0f);
  EXPECT_EQ(l.height, 32.0f);
}

TEST(BidiLayout, BaseDirectionWithAndWithoutPreference) {
  struct Case {
    std::string text;
    bool prefer_rtl;
    std::string want;  // characters left to right
  } cases[] = {
      // Digits and punctuation only: left to right even in an Arabic interface.
      {"(123)", true, "(123)"},
      {"(123)", false, "(123)"},
      // A Latin word first, Arabic after: right to left only with the preference.
      {"abc " + kSalam, true, rev(kSalam) + " abc"},
      {"abc " + kSalam, false, "abc " + rev(kSalam)},
      // Arabic first: right to left either way.
      {kSalam + " abc", false, "abc " + rev(kSalam)},
      {kSalam + " abc", true, "abc " + rev(kSalam)},
      // Latin only: left to right either way.
      {"hello world", true, "hello world"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(visual_chars(lay(c.text, c.prefer_rtl)), c.want) << c.text << " prefer=" << c.prefer_rtl;
}

TEST(BidiLayout, LeadingNumberStaysTogether) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      // The year stays left to right before the Arabic word; the blank after
      // it is outside the isolate.
      {"2024 " + kTaqrir, rev(kTaqrir) + " 2024"},
      // Without the isolate the numbers would be split around the Arabic.
      {"12-3 " + kMalaf, rev(kMalaf) + " 12-3"},
      {"2024 report " + kMalaf, rev(kMalaf) + " 2024 report"},
      {"\u00A9 2024 Nelvo Find", "\u00A9 2024 Nelvo Find"},
  };
  for (const auto& c : cases) EXPECT_EQ(visual_chars(lay(c.text, true)), c.want) << c.text;
}

TEST(BidiLayout, RightToLeftRunWithoutArabicIsReversed) {
  // "?!" after an Arabic word in a right-to-left line: one piece, reversed.
  FakeMetrics m;
  BidiLayout l = layout_ui_text(m, kSalam + "?!", true);
  ASSERT_EQ(l.rows.size(), 1u);
  ASSERT_EQ(l.rows[0].pieces.size(), 2u);
  const PlacedPiece& punct = l.rows[0].pieces[0];  // leftmost
  ASSERT_EQ(punct.piece.glyphs.size(), 2u);
  EXPECT_EQ(punct.piece.glyphs[0].draw, U'!');
  EXPECT_EQ(punct.piece.glyphs[1].draw, U'?');
  EXPECT_EQ(visual_chars(ui_text_galley(l)), "!?" + rev(kSalam));
}

TEST(BidiLayout, BracketsNextToArabicAreMirrored) {
  TextGalley g = lay("(" + kSalam + ")", true);
  // Reading order "(" word ")": the "(" sits at the right end and is drawn ")".
  EXPECT_EQ(visual_chars(g), ")" + rev(kSalam) + "(");
  std::string drawn = visual_drawn(g);
  EXPECT_EQ(drawn.front(), '(');
  EXPECT_EQ(drawn.back(), ')');
  ASSERT_EQ(g.rows[0].glyphs.size(), 6u);
  EXPECT_EQ(g.rows[0].glyphs.front().draw, U')');  // glyph of the opening bracket
}

TEST(BidiLayout, OnlyFiveBracketPairsMirror) {
  // At an odd level every character is passed through the mirror table; only
  // the five pairs change.
  struct Case {
    std::string in;
    std::string drawn;
  } cases[] = {
      {"(", ")"}, {")", "("}, {"<", ">"}, {">", "<"}, {"[", "]"}, {"]", "["}, {"{", "}"},
      {"}", "{"}, {"\u00AB", "\u00BB"}, {"\u00BB", "\u00AB"},
      // Unicode mirrors these too; the layout leaves them.
      {"\u2264", "\u2264"}, {"\u2039", "\u2039"}, {"\u2045", "\u2045"}, {"\u2208", "\u2208"},
  };
  for (const auto& c : cases) {
    TextGalley g = lay(kSalam + " " + c.in + " " + kSalam, true);
    ASSERT_EQ(g.rows.size(), 1u);
    const PlacedGlyph& mid = g.rows[0].glyphs[5];
    std::string got;
    append_utf8(got, mid.draw);
    EXPECT_EQ(got, c.drawn) << c.in;
  }
}

TEST(BidiLayout, OddLevelRunsInLeftToRightLine) {
  // An Arabic phrase inside a Latin line runs at level 1 and shows right to left.
  std::string text = "open " + kMalaf + " " + kSalam + " now";
  FakeMetrics m;
  BidiLayout l = layout_ui_text(m, text, false);
  EXPECT_EQ(visual_chars(ui_text_galley(l)), "open " + rev(kSalam) + " " + rev(kMalaf) + " now");
}

TEST(BidiLayout, ArabicJoinsIntoPresentationForms) {
  // seen-lam-alef-meem: seen initial, the lam-alef ligature (place holder, then
  // the final ligature), meem isolated since alef never joins the letter after it.
  TextGalley g = lay(kSalam, true);
  ASSERT_EQ(g.rows[0].glyphs.size(), 4u);
  EXPECT_EQ(g.rows[0].glyphs[0].draw, 0xFEB3u);
  EXPECT_EQ(g.rows[0].glyphs[1].draw, 0xFEFFu);  // ligature place holder, draws nothing
  EXPECT_EQ(g.rows[0].glyphs[1].advance, 0.0f);
  EXPECT_EQ(g.rows[0].glyphs[2].draw, 0xFEFCu);
  EXPECT_EQ(g.rows[0].glyphs[3].draw, 0xFEE1u);
  // Right to left: the first letter at the right edge.
  EXPECT_EQ(g.rows[0].glyphs[0].x, 20.0f);
  EXPECT_EQ(g.rows[0].glyphs[2].x, 10.0f);
  EXPECT_EQ(g.rows[0].glyphs[3].x, 0.0f);
  EXPECT_EQ(g.width, 30.0f);
}

TEST(BidiLayout, MarkRidesOnItsLetter) {
  // beh, fatha, beh: the fatha sits over the first beh and takes no room.
  TextGalley g = lay("\u0628\u064E\u0628", true);
  const auto& gl = g.rows[0].glyphs;
  ASSERT_EQ(gl.size(), 3u);
  EXPECT_EQ(gl[0].x, 10.0f);
  EXPECT_EQ(gl[1].x, 15.0f);  // its shape (none here) centred over the base's
  EXPECT_EQ(gl[2].x, 0.0f);
  EXPECT_EQ(g.width, 20.0f);
}

TEST(BidiLayout, WordTooWideIsCutBetweenLettersWhenAsked) {
  // A hover text of a long name without spaces must stay inside the window:
  // cut between letters, in reading order, every row within the width, every
  // character still with one glyph, a mark still on its letter.
  FakeMetrics m;
  const std::string latin(30, 'x');
  std::string arabic;
  for (int i = 0; i < 8; ++i) arabic += kTaqrir;               // 40 letters
  const std::string marked = "\u0628\u064E\u0628\u064E\u0628\u064E";  // beh fatha x3
  struct Case {
    std::string text;
    bool prefer_rtl;
    float width;
    size_t rows;
  } cases[] = {
      {latin, false, 100.0f, 3},
      {"ab " + latin, false, 100.0f, 4},  // the short word keeps its own row: the long one starts afresh
      {arabic, true, 100.0f, 4},
      {kSalam + " " + latin, true, 100.0f, 4},
      {marked, true, 20.0f, 2},
  };
  for (const Case& c : cases) {
    TextGalley g = ui_text_galley(
        layout_ui_text(m, c.text, c.prefer_rtl, c.width, FormattingPolicy::kProgramText, WordBreak::kInsideLongWords));
    EXPECT_EQ(g.rows.size(), c.rows) << c.text;
    size_t glyphs = 0;
    for (size_t r = 0; r < g.rows.size(); ++r) {
      EXPECT_LE(g.rows[r].width, c.width) << c.text << " row " << r;
      if (r > 0) {
        EXPECT_EQ(g.rows[r].start, g.rows[r - 1].end) << c.text;
      }
      glyphs += g.rows[r].glyphs.size();
    }
    EXPECT_EQ(glyphs, testing::char_offsets(g.text, 0, g.text.size()).size()) << c.text;
    // Without the request the word stays whole, wider than the width.
    TextGalley whole = lay(c.text, c.prefer_rtl, c.width);
    EXPECT_GT(whole.width, c.width) << c.text;
  }
  // Reading order across rows: the first letters on the first row.
  TextGalley a = ui_text_galley(
      layout_ui_text(m, arabic, true, 100.0f, FormattingPolicy::kProgramText, WordBreak::kInsideLongWords));
  EXPECT_EQ(visual_chars(a, 0), rev(arabic.substr(0, arabic.size() / 4)));
  // Each fatha rides on its beh, on whichever row.
  TextGalley b = ui_text_galley(
      layout_ui_text(m, marked, true, 20.0f, FormattingPolicy::kProgramText, WordBreak::kInsideLongWords));
  for (const GalleyRow& row : b.rows) {
    for (size_t i = 1; i < row.glyphs.size(); i += 2) {
      EXPECT_EQ(row.glyphs[i].x, row.glyphs[i - 1].x + 5.0f);
    }
  }
}

TEST(BidiLayout, WrapNeverBreaksInsideOppositePhrase) {
  // A right-to-left line with three Latin words: the blanks between them are
  // at an even level, so the phrase wraps as one word.
  std::string text = kSalam + " alpha beta gamma";
  TextGalley g = lay(text, true, 60.0f);
  ASSERT_EQ(g.rows.size(), 2u);
  EXPECT_EQ(visual_chars(g, 0), " " + rev(kSalam));
  EXPECT_EQ(visual_chars(g, 1), "alpha beta gamma");
}

TEST(BidiLayout, WrapByWordsInBaseDirection) {
  TextGalley g = lay("aa bb cc dd", false, 50.0f);
  ASSERT_EQ(g.rows.size(), 2u);
  EXPECT_EQ(visual_chars(g, 0), "aa bb ");
  EXPECT_EQ(visual_chars(g, 1), "cc dd");
  // In a right-to-left line the rows read from the right.
  std::string text = kMalaf + " " + kMalaf + " " + kMalaf;
  TextGalley r = lay(text, true, 70.0f);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].start, 0u);
  EXPECT_EQ(visual_chars(r, 1), rev(kMalaf));
}

TEST(BidiLayout, LongWordIsNeverBroken) {
  TextGalley g = lay("abcdefghij xy", false, 30.0f);
  ASSERT_EQ(g.rows.size(), 2u);
  EXPECT_EQ(visual_chars(g, 0), "abcdefghij ");
  EXPECT_GT(g.rows[0].width, 30.0f);
  EXPECT_EQ(visual_chars(g, 1), "xy");
}

TEST(BidiLayout, LeadingBlanksAreNeverARowOfTheirOwn) {
  TextGalley g = lay("      abcdefghij", false, 20.0f);
  ASSERT_EQ(g.rows.size(), 1u);
  EXPECT_EQ(g.rows[0].start, 0u);
}

TEST(BidiLayout, ControlCharactersAreNotDrawn) {
  // ZERO WIDTH JOINER (BN) and the isolates form control runs without pieces.
  FakeMetrics m;
  BidiLayout l = layout_ui_text(m, "a\u200Db\u2066c\u2069", false);
  size_t drawn = 0;
  for (const auto& p : l.rows[0].pieces) drawn += p.piece.glyphs.size();
  EXPECT_EQ(drawn, 3u);
  EXPECT_EQ(l.width, 30.0f);
  TextGalley g = ui_text_galley(l);
  EXPECT_EQ(g.rows[0].glyphs.size(), 6u);
  EXPECT_EQ(visual_chars(g), "abc");
}

TEST(BidiLayout, OneGlyphPerCharacterInTextOrder) {
  const std::string texts[] = {
      "",
      "plain text",
      kSalam + " (" + kMalaf + ") 2024?!",
      "2024 " + kTaqrir + " report\n" + kSalam + "\n\nend",
      "\u00A9 2024 Nelvo\u200D " + kMalaf,
      "a\u202Eb\u2066c\u2069d " + kSalam + "\u064E",
      "\xFF\xFE broken " + kMalaf,
      "   " + kSalam + "   alpha beta   " + kMalaf + "   ",
      "\u0661\u0662\u0663 " + kSalam,
  };
  for (const auto& text : texts) {
    for (bool prefer : {false, true}) {
      for (float wrap : {kNoWrap, 25.0f}) {
        TextGalley g = lay(text, prefer, wrap);
        size_t covered = 0;
        for (const GalleyRow& row : g.rows) {
          auto want = testing::char_offsets(g.text, row.start, row.end);
          ASSERT_EQ(row.glyphs.size(), want.size()) << text;
          for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(row.glyphs[i].byte, want[i]) << text;
          covered += want.size();
        }
        size_t newlines = std::count(text.begin(), text.end(), '\n');
        EXPECT_EQ(covered + newlines, testing::char_offsets(g.text, 0, g.text.size()).size()) << text;
      }
    }
  }
}

TEST(BidiLayout, GlyphsOfARowDoNotOverlap) {
  std::string text = "2024 " + kTaqrir + " (" + kMalaf + ") abc?! " + kSalam;
  for (bool prefer : {false, true}) {
    TextGalley g = lay(text, prefer);
    std::vector<std::pair<float, float>> boxes;
    for (const auto& gl : g.rows[0].glyphs)
      if (gl.advance > 0) boxes.emplace_back(gl.x, gl.x + gl.advance);
    std::sort(boxes.begin(), boxes.end());
    for (size_t i = 1; i < boxes.size(); ++i) EXPECT_LE(boxes[i - 1].second, boxes[i].first + 1e-4f);
    EXPECT_EQ(boxes.back().second, g.rows[0].width);
  }
}

TEST(BidiLayout, ArabicIndicDigitsArePlacedOnePerPiece) {
  FakeMetrics m;
  BidiLayout l = layout_ui_text(m, "\u0661\u0662\u0663", false);
  EXPECT_EQ(l.rows[0].pieces.size(), 3u);
  EXPECT_EQ(visual_chars(ui_text_galley(l)), "\u0661\u0662\u0663");
  // Inside Arabic text too the number reads left to right.
  EXPECT_EQ(visual_chars(lay(kSalam + " \u0661\u0662\u0663", true)),
            "\u0661\u0662\u0663 " + rev(kSalam));
}

}  // namespace
}  // namespace nv

namespace nv {
namespace {

TEST(BidiGalley, RightToLeftRowsEndAtTheRightEdge) {
  FakeMetrics m;
  std::string text = kMalaf + " " + kMalaf + " " + kMalaf;
  TextGalley g = ui_text_galley(layout_ui_text(m, text, true, 70.0f));
  ASSERT_EQ(g.rows.size(), 2u);
  for (const GalleyRow& row : g.rows) {
    float right = 0;
    for (const auto& gl : row.glyphs) right = std::max(right, gl.x + gl.advance);
    EXPECT_FLOAT_EQ(right, g.width);
    EXPECT_FLOAT_EQ(row.x + row.width, g.width);
  }
  // A left-to-right paragraph stays ragged on the right.
  TextGalley l = ui_text_galley(layout_ui_text(m, "aa bb cc dd", false, 50.0f));
  EXPECT_EQ(l.rows[1].x, 0.0f);
  EXPECT_EQ(l.rows[1].glyphs[0].x, 0.0f);
}

TEST(BidiLayout, WrappingWorkIsLinearInTheTextLength) {
  // The line rules of each wrapped row see only that row's characters; they
  // once copied the whole paragraph for every row.
  FakeMetrics m;
  auto work_for = [&](size_t words) {
    std::string text;
    for (size_t i = 0; i < words; ++i) text += "\u0645\u0644\u0641 abc ";
    size_t before = bidi_row_level_work();
    BidiLayout l = layout_ui_text(m, text, true, 60.0f);
    EXPECT_GT(l.rows.size(), words / 2);
    return bidi_row_level_work() - before;
  };
  size_t small = work_for(1000);
  size_t large = work_for(4000);
  EXPECT_GT(small, 0u);
  EXPECT_LE(large, 4 * small + 64);
}

}  // namespace
}  // namespace nv
