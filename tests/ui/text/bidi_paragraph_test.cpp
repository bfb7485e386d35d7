#include "ui/text/bidi_paragraph.h"

#include <gtest/gtest.h>

#include "ui/text/bidi_runs.h"

namespace nv {
namespace {

TEST(LeadingNumber, LengthOfTheIsolatedPrefix) {
  struct Case {
    std::string text;
    size_t want;  // characters
  } cases[] = {
      {"2024 تقرير", 4},          // the blank before the Arabic stays outside
      {"2024", 4},
      {"2024-", 4},               // trailing punctuation is dropped
      {"12 files, 3 سطر", 11},    // up to the last letter or digit before the Arabic
      {"\u00A9 2024 Nelvo Find", 17},
      {"\u00A9 ", 0},             // nothing ends in a letter or digit
      {"\u00A9تقرير", 0},
      {"abc 2024", 0},            // starts with a letter
      {" 2024", 0},               // starts with a blank
      {"\u0661\u0662 سطر", 0},     // Arabic-Indic digits are not ASCII digits
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(leading_number_length(decode_line(c.text, 0)), c.want) << c.text;
}

TEST(LineDirection, FirstStrongCharacterDecides) {
  struct Case {
    std::string text;
    bool prefer;
    bool want;
  } cases[] = {
      {"سلام abc", false, true},
      {"abc سلام", false, false},
      {"abc سلام", true, true},
      {"123 (45)", true, false},
      {"", true, false},
      {"...", true, false},
      {"... سلام", false, true},   // neutrals before the first strong letter are skipped
      {"\u05E9\u05DC\u05D5\u05DD", false, true},  // Hebrew is R
  };
  for (const auto& c : cases)
    EXPECT_EQ(line_is_rtl(decode_line(c.text, 0), c.prefer), c.want) << c.text << " prefer=" << c.prefer;
}

TEST(BidiParagraph, LevelsMapBackAroundTheIsolate) {
  BidiParagraph p(decode_line("12 سطر", 0), false, FormattingPolicy::kProgramText);
  EXPECT_TRUE(p.right_to_left());
  EXPECT_EQ(p.isolated_length(), 2u);
  // The digits are left to right inside the right-to-left line.
  EXPECT_EQ(p.level(0), 2);
  EXPECT_EQ(p.level(1), 2);
  EXPECT_EQ(p.level(3) & 1, 1);
}

TEST(BidiParagraph, LineRulesResetTrailingBlanks) {
  // In a left-to-right line an Arabic word's trailing blank at the end of a
  // row returns to the paragraph level.
  BidiParagraph p(decode_line("abc سلام ", 0), false, FormattingPolicy::kProgramText);
  auto levels = p.row_levels(0, p.chars().size());
  EXPECT_EQ(levels.back(), 0);
}

TEST(VisualOrder, RuleL2) {
  struct Case {
    std::vector<uint8_t> levels;
    std::vector<size_t> want;
  } cases[] = {
      {{}, {}},
      {{0, 0, 0}, {0, 1, 2}},
      {{1, 1, 1}, {2, 1, 0}},
      {{0, 1, 1, 0}, {0, 2, 1, 3}},
      {{1, 2, 2, 1}, {3, 1, 2, 0}},  // a left-to-right phrase inside right-to-left keeps its order
      {{2, 2, 1, 0}, {2, 0, 1, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(visual_order(c.levels), c.want);
}

TEST(SplitRuns, CutsAtLevelsBlanksArabicEdgesAndControls) {
  BidiParagraph p(decode_line("ab  سلام.\u200Dx", 0), true, FormattingPolicy::kProgramText);
  auto runs = split_runs(p);
  std::vector<std::pair<size_t, size_t>> got;
  for (const auto& r : runs) got.emplace_back(r.first, r.last);
  // "ab", " ", " ", Arabic word, ".", ZWJ, "x"
  std::vector<std::pair<size_t, size_t>> want{{0, 2}, {2, 3}, {3, 4}, {4, 8}, {8, 9}, {9, 10}, {10, 11}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(runs[1].whitespace);
  EXPECT_TRUE(runs[5].control);
  EXPECT_FALSE(runs[4].control);
}

}  // namespace
}  // namespace nv
