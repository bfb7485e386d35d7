#include "kit/dialogs/bidi_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/base/unicode.h"

namespace nv::kit {
namespace {

// Every character is 10 wide except the space (4); every piece is 12 tall.
// Arabic pieces come back reversed and marked, so a test can tell them apart.
class FixedPieces : public PieceMaker {
 public:
  TextPiece lay_out(std::string_view text) const override {
    TextPiece p{std::string(text), 0.0f, 12.0f, {}};
    for (size_t pos = 0; pos < text.size();) p.width += nv::decode_utf8(text, pos) == U' ' ? 4.0f : 10.0f;
    return p;
  }
  TextPiece lay_out_arabic(std::string_view logical) const override {
    std::u32string chars;
    for (size_t pos = 0; pos < logical.size();) chars.push_back(nv::decode_utf8(logical, pos));
    std::string drawn = "A:";
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) nv::append_utf8(drawn, *it);
    return {drawn, 10.0f * chars.size(), 12.0f, {}};
  }
};

constexpr float kNoWrap = std::numeric_limits<float>::infinity();

std::vector<std::string> row_glyphs(const TextRow& row) {
  std::vector<std::string> out;
  for (const auto& p : row.pieces) out.push_back(p.piece->glyphs);
  return out;
}

TEST(CharDirection, FollowsTheFixedRules) {
  struct Case {
    char32_t c;
    CharDirection want;
  } cases[] = {
      {U'7', CharDirection::left_to_right},       {0x0663, CharDirection::left_to_right},  // Arabic-Indic 3
      {0x06F5, CharDirection::left_to_right},     {0x0628, CharDirection::right_to_left},  // beh
      {0x066B, CharDirection::neutral},           {0x066C, CharDirection::neutral},
      {0x060C, CharDirection::right_to_left},     {0x0750, CharDirection::right_to_left},
      {0x08A0, CharDirection::right_to_left},     {0xFB50, CharDirection::right_to_left},
      {0xFEFC, CharDirection::right_to_left},     {U'q', CharDirection::left_to_right},
      {U'Q', CharDirection::left_to_right},       {0x00E9, CharDirection::left_to_right},  // é
      {0x05D0, CharDirection::left_to_right},     {0x4E2D, CharDirection::left_to_right},  // Hebrew, CJK
      {0x03A9, CharDirection::left_to_right},     {U' ', CharDirection::neutral},
      {U'.', CharDirection::neutral},             {0x00A0, CharDirection::neutral},
      {0x00A9, CharDirection::neutral},           {0x00AA, CharDirection::left_to_right},  // ª is alphabetic
      {U'\r', CharDirection::neutral},            {0x2066, CharDirection::neutral},
  };
  for (const auto& c : cases)
    EXPECT_EQ(char_direction(c.c), c.want) << std::hex << "U+" << static_cast<unsigned>(c.c);
}

TEST(SplitBidiRuns, EmptyTextGivesNoRuns) { EXPECT_TRUE(split_bidi_runs("", true).empty()); }

TEST(SplitBidiRuns, LatinPhraseInRightToLeftBaseStaysLeftToRight) {
  auto runs = split_bidi_runs("Hello world", /*right_to_left=*/true);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (DirectionRun{"Hello", false, false}));
  EXPECT_EQ(runs[1], (DirectionRun{" ", false, true}));
  EXPECT_EQ(runs[2], (DirectionRun{"world", false, false}));
}

TEST(SplitBidiRuns, NeutralBetweenArabicAndLatinTakesTheBase) {
  EXPECT_EQ(split_bidi_runs("ب-a", /*right_to_left=*/true),
            (std::vector<DirectionRun>{{"ب", true, false}, {"-", true, false}, {"a", false, false}}));
  EXPECT_EQ(split_bidi_runs("ب-a", /*right_to_left=*/false),
            (std::vector<DirectionRun>{{"ب", true, false}, {"-a", false, false}}));
}

TEST(SplitBidiRuns, NeutralsAtTheEndsTakeTheirNeighbour) {
  auto runs = split_bidi_runs("مرحبا.", true);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (DirectionRun{"مرحبا", true, false}));
  EXPECT_EQ(runs[1], (DirectionRun{".", true, false}));  // own run: not an Arabic-block character
  // With a left-to-right base the full stop sits between Arabic and the end.
  runs = split_bidi_runs("مرحبا.", false);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FALSE(runs[1].right_to_left);
}

TEST(SplitBidiRuns, EverySpaceIsItsOwnRun) {
  auto runs = split_bidi_runs("a  b", false);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_TRUE(runs[1].is_space);
  EXPECT_TRUE(runs[2].is_space);
  EXPECT_EQ(runs[1].text, " ");
}

TEST(SplitBidiRuns, NoBreakSpaceIsNoSpaceRun) {
  auto runs = split_bidi_runs("a\u00A0b", false);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].is_space);
}

TEST(VisualRunOrder, ReversesByLevel) {
  struct Case {
    std::vector<std::uint8_t> levels;
    std::vector<size_t> want;
  } cases[] = {
      {{}, {}},
      {{0, 0, 0}, {0, 1, 2}},
      {{1, 1, 1}, {2, 1, 0}},
      {{1, 2, 2, 1}, {3, 1, 2, 0}},  // a Latin phrase inside Arabic keeps its order
      {{0, 1, 1, 0}, {0, 2, 1, 3}},
      {{2, 2, 1, 2}, {3, 2, 0, 1}},
  };
  for (const auto& c : cases) {
    std::string in;
    for (auto l : c.levels) in += std::to_string(l) + " ";
    EXPECT_EQ(visual_run_order(c.levels), c.want) << in;
  }
}

TEST(LayoutBidiText, EmptyTextIsOneEmptyRow) {
  auto layout = layout_bidi_text(FixedPieces(), "", false, kNoWrap);
  ASSERT_EQ(layout.rows.size(), 1u);
  EXPECT_TRUE(layout.rows[0].pieces.empty());
  EXPECT_EQ(layout.rows[0].width, 0.0f);
  EXPECT_EQ(layout.rows[0].height, 14.0f);
  EXPECT_EQ(layout.width, 0.0f);
  EXPECT_EQ(layout.height, 14.0f);
}

TEST(LayoutBidiText, TrailingLineFeedGivesAnEmptyLastRow) {
  auto layout = layout_bidi_text(FixedPieces(), "abc\n", false, kNoWrap);
  ASSERT_EQ(layout.rows.size(), 2u);
  EXPECT_EQ(row_glyphs(layout.rows[0]), std::vector<std::string>{"abc"});
  EXPECT_TRUE(layout.rows[1].pieces.empty());
  EXPECT_EQ(layout.rows[1].height, 14.0f);
  EXPECT_EQ(layout.height, 28.0f);
  EXPECT_EQ(layout.width, 30.0f);
}

TEST(LayoutBidiText, CarriageReturnStaysInTheLine) {
  auto layout = layout_bidi_text(FixedPieces(), "a\rb", false, kNoWrap);
  ASSERT_EQ(layout.rows.size(), 1u);
  EXPECT_EQ(row_glyphs(layout.rows[0]), std::vector<std::string>{"a\rb"});
}

TEST(LayoutBidiText, FullStopAfterArabicGoesToItsLeft) {
  auto layout = layout_bidi_text(FixedPieces(), "مرحبا.", true, kNoWrap);
  ASSERT_EQ(layout.rows.size(), 1u);
  const auto& row = layout.rows[0];
  ASSERT_EQ(row.pieces.size(), 2u);
  EXPECT_EQ(row.pieces[0].piece->glyphs, ".");
  EXPECT_EQ(row.pieces[0].x, 0.0f);
  EXPECT_EQ(row.pieces[1].piece->glyphs, "A:ابحرم");
  EXPECT_EQ(row.pieces[1].x, 10.0f);
  EXPECT_EQ(row.width, 60.0f);
}

TEST(LayoutBidiText, BracketsAreMirroredInRightToLeftRuns) {
  auto layout = layout_bidi_text(FixedPieces(), "(بت) «جح»", true, kNoWrap);
  ASSERT_EQ(layout.rows.size(), 1u);
  // Logical "(" + word + ")" reads right to left; the drawn row from the left
  // shows "«", the word, "»", a space, then "(", the word, ")".
  EXPECT_EQ(row_glyphs(layout.rows[0]),
            (std::vector<std::string>{"«", "A:حج", "»", "(", "A:تب", ")"}));
  // Outside right-to-left runs nothing is mirrored.
  layout = layout_bidi_text(FixedPieces(), "(ab)", false, kNoWrap);
  EXPECT_EQ(row_glyphs(layout.rows[0]), std::vector<std::string>{"(ab)"});
}

TEST(LayoutBidiText, RightToLeftPunctuationIsReversed) {
  auto layout = layout_bidi_text(FixedPieces(), "ب?!", true, kNoWrap);
  EXPECT_EQ(row_glyphs(layout.rows[0]), (std::vector<std::string>{"!?", "A:ب"}));
}

TEST(LayoutBidiText, LatinPhraseInArabicKeepsItsOrderAndWrapsWhole) {
  auto layout = layout_bidi_text(FixedPieces(), "Hello world", true, kNoWrap);
  ASSERT_EQ(layout.rows.size(), 1u);
  EXPECT_EQ(row_glyphs(layout.rows[0]), (std::vector<std::string>{"Hello", "world"}));
  EXPECT_EQ(layout.rows[0].pieces[1].x, 54.0f);  // 50 + the space's 4
  // Its space is of the other direction, so it is no break even when narrow.
  layout = layout_bidi_text(FixedPieces(), "Hello world", true, 60.0f);
  EXPECT_EQ(layout.rows.size(), 1u);
  EXPECT_EQ(layout.width, 104.0f);
  // In a left-to-right base the same space is a break.
  layout = layout_bidi_text(FixedPieces(), "Hello world", false, 60.0f);
  ASSERT_EQ(layout.rows.size(), 2u);
  EXPECT_EQ(layout.rows[0].width, 50.0f);  // the trailing space is dropped
}

// A path wrapped as the program wraps values in an Arabic sentence.
#define LRI "\u2066"
#define PDI "\u2069"

TEST(LayoutBidiText, IsolatedPathKeepsItsSlashesInArabic) {
  // "Exclude /home?" as the Arabic interface words it: the path sits in a
  // left-to-right isolate, so its leading "/" stays in front of "home".
  auto layout = layout_bidi_text(FixedPieces(), "استبعاد " LRI "/home" PDI "؟", true, kNoWrap);
  ASSERT_EQ(layout.rows.size(), 1u);
  EXPECT_EQ(row_glyphs(layout.rows[0]), (std::vector<std::string>{"A:؟", "/home", "A:داعبتسا"}));
  // Without the isolate the slash took the sentence's direction.
  layout = layout_bidi_text(FixedPieces(), "استبعاد /home؟", true, kNoWrap);
  EXPECT_NE(row_glyphs(layout.rows[0]), (std::vector<std::string>{"A:؟", "/home", "A:داعبتسا"}));

  // A path with spaces and a trailing slash stays whole and in order, and its
  // own spaces are no break.
  layout = layout_bidi_text(FixedPieces(), "في " LRI "/my docs/" PDI, true, 30.0f);
  ASSERT_EQ(layout.rows.size(), 2u);
  EXPECT_EQ(row_glyphs(layout.rows[0]), std::vector<std::string>{"A:يف"});
  EXPECT_EQ(row_glyphs(layout.rows[1]), (std::vector<std::string>{"/my", "docs/"}));
}

TEST(SplitBidiRuns, IsolatesActAndAreNotDrawn) {
  // The isolate's inside is its own left-to-right text; the marks themselves
  // are no part of any run.
  EXPECT_EQ(split_bidi_runs("ب " LRI "/a b" PDI, true),
            (std::vector<DirectionRun>{{"ب", true, false, 0},
                                       {" ", true, true, 0},
                                       {"/a", false, false, 1},
                                       {" ", false, true, 1},
                                       {"b", false, false, 1}}));
  // An Arabic name inside the isolate keeps its letters right to left, inside
  // the isolate.
  auto layout = layout_bidi_text(FixedPieces(), "ب " LRI "/x/تث" PDI, true, kNoWrap);
  EXPECT_EQ(row_glyphs(layout.rows[0]), (std::vector<std::string>{"/x/", "A:ثت", "A:ب"}));
  // A never closed isolate runs to the end; a stray closing mark, other
  // formatting characters and U+2060 are neutral and undrawn.
  EXPECT_EQ(split_bidi_runs("a" LRI "/b", true),
            (std::vector<DirectionRun>{{"a", false, false, 0}, {"/b", false, false, 1}}));
  EXPECT_EQ(split_bidi_runs("a" PDI "\u202E" "b\u2060c", false),
            (std::vector<DirectionRun>{{"abc", false, false, 0}}));
}

TEST(LayoutBidiText, ArabicWordsWrapAndReadRightToLeft) {
  // Three two-letter words of 20 each, spaces of 4: two fit in 44, not three.
  auto layout = layout_bidi_text(FixedPieces(), "اب تث جح", true, 44.0f);
  ASSERT_EQ(layout.rows.size(), 2u);
  EXPECT_EQ(row_glyphs(layout.rows[0]), (std::vector<std::string>{"A:ثت", "A:با"}));
  EXPECT_EQ(layout.rows[0].width, 44.0f);
  EXPECT_EQ(row_glyphs(layout.rows[1]), std::vector<std::string>{"A:حج"});
  EXPECT_EQ(layout.width, 44.0f);
  EXPECT_EQ(layout.height, 28.0f);
}

TEST(LayoutBidiText, WideFirstWordIsNeverMovedNorCut) {
  auto layout = layout_bidi_text(FixedPieces(), "abcdefghij k", false, 30.0f);
  ASSERT_EQ(layout.rows.size(), 2u);
  EXPECT_EQ(row_glyphs(layout.rows[0]), std::vector<std::string>{"abcdefghij"});
  EXPECT_EQ(layout.rows[0].width, 100.0f);
  EXPECT_EQ(row_glyphs(layout.rows[1]), std::vector<std::string>{"k"});
}

TEST(LayoutBidiText, LeadingAndTrailingSpacesAddNoWidth) {
  auto layout = layout_bidi_text(FixedPieces(), "   ab   ", false, kNoWrap);
  ASSERT_EQ(layout.rows.size(), 1u);
  EXPECT_EQ(layout.rows[0].width, 20.0f);
  EXPECT_EQ(layout.rows[0].pieces[0].x, 0.0f);
  // Leading break spaces never make a row of their own.
  layout = layout_bidi_text(FixedPieces(), "   ab", false, 5.0f);
  EXPECT_EQ(layout.rows.size(), 1u);
}

TEST(LayoutBidiText, NoBreakSpaceNeverBreaks) {
  auto layout = layout_bidi_text(FixedPieces(), "ab\u00A0cd ef", false, 45.0f);
  ASSERT_EQ(layout.rows.size(), 2u);
  EXPECT_EQ(row_glyphs(layout.rows[0]), std::vector<std::string>{"ab\u00A0cd"});
}

TEST(LayoutBidiText, ArabicIndicDigitsAreOnePiecePerDigit) {
  auto layout = layout_bidi_text(FixedPieces(), "١٢٣", true, kNoWrap);
  EXPECT_EQ(row_glyphs(layout.rows[0]), (std::vector<std::string>{"١", "٢", "٣"}));
  layout = layout_bidi_text(FixedPieces(), "123", true, kNoWrap);
  EXPECT_EQ(row_glyphs(layout.rows[0]), std::vector<std::string>{"123"});
}

TEST(LayoutBidiText, HebrewIsLeftToRight) {
  auto layout = layout_bidi_text(FixedPieces(), "שלום", true, kNoWrap);
  EXPECT_EQ(row_glyphs(layout.rows[0]), std::vector<std::string>{"שלום"});
}

TEST(LayoutBidiText, NumberInsideArabicSentenceKeepsItsPlace) {
  // "ملفات 12 جديدة": right-to-left base; the number is an embedded
  // left-to-right run, the spaces around it are right-to-left breaks.
  auto layout = layout_bidi_text(FixedPieces(), "بب 12 تت", true, kNoWrap);
  EXPECT_EQ(row_glyphs(layout.rows[0]), (std::vector<std::string>{"A:تت", "12", "A:بب"}));
}

TEST(LayoutBidiText, NeverWrapsWithoutALimit) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "word ";
  auto layout = layout_bidi_text(FixedPieces(), text, false, kNoWrap);
  EXPECT_EQ(layout.rows.size(), 1u);
}

TEST(PlaceBidiText, AlignsEveryRow) {
  auto layout = layout_bidi_text(FixedPieces(), "ab\nabcd", false, kNoWrap);
  struct Case {
    TextAlign align;
    float x_row0, x_row1;
  } cases[] = {
      {TextAlign::left, 100.0f, 100.0f},
      {TextAlign::centre, 140.0f, 130.0f},  // middle 150
      {TextAlign::right, 180.0f, 160.0f},
  };
  for (const auto& c : cases) {
    auto placed = place_bidi_text(layout, 100.0f, 50.0f, 200.0f, c.align);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].x, c.x_row0) << static_cast<int>(c.align);
    EXPECT_EQ(placed[1].x, c.x_row1) << static_cast<int>(c.align);
    EXPECT_EQ(placed[0].y, 50.0f);
    EXPECT_EQ(placed[1].y, 64.0f);
  }
}

TEST(PlaceBidiText, ShortPiecesAreCentredOnTheRowContent) {
  class Mixed : public FixedPieces {
   public:
    TextPiece lay_out(std::string_view text) const override {
      TextPiece p = FixedPieces::lay_out(text);
      if (text == "x") p.height = 20.0f;
      return p;
    }
  };
  auto layout = layout_bidi_text(Mixed(), "x a", false, kNoWrap);
  EXPECT_EQ(layout.rows[0].height, 22.0f);
  auto placed = place_bidi_text(layout, 0.0f, 0.0f, 100.0f, TextAlign::left);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].y, 0.0f);
  EXPECT_EQ(placed[1].y, 4.0f);
}

}  // namespace
}  // namespace nv::kit
