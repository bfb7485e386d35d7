/*
 * Pins down the editing rules of a single line of text without a window or font. The first tests
 * change a UTF-8 string and its cursor together; the cursor is a pair of byte offsets, and equal
 * offsets mean no selection. The CaretLine tests take hand-placed glyph boxes and check how byte
 * offsets map to x positions and back, above all where text order and screen order differ.
 */
#include "ui/widgets/text_edit.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

const std::string kMeem = "\u0645", kAlef = "\u0627", kLam = "\u0644";

TEST(TextEdit, SingleLineTextDropsControlsAndJoinsLines) {
  // The literals are split because a hex escape takes in the hex digits after it: unsplit, \x01
  // and the e would be one escape. The \r\n pair gives one space, not two.
  EXPECT_EQ(single_line_text("a\nb\tc\r\nd\x01" "e\x7f" "f\u0085g"), "a b c defg");
  EXPECT_EQ(single_line_text("ok\xff" "ay"), "okay") << "an ill-formed byte";
  EXPECT_EQ(single_line_text("\uFFFD"), "\uFFFD") << "a real replacement character stays";
  EXPECT_EQ(single_line_text("\u0633\u0644\u0627\u0645"), "\u0633\u0644\u0627\u0645");
}

TEST(TextEdit, EditsWorkOnWholeCharacters) {
  std::string text = "a" + kMeem + "b";
  TextCursor c{3, 3};  // after the two-byte letter
  EXPECT_TRUE(delete_backward(text, c));
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(c, (TextCursor{1, 1}));
  EXPECT_FALSE(delete_backward(text, c = TextCursor{0, 0}));
  EXPECT_FALSE(delete_forward(text, c = TextCursor{2, 2}));

  text = kMeem + kAlef;
  c = TextCursor{0, 0};
  EXPECT_TRUE(delete_forward(text, c));
  EXPECT_EQ(text, kAlef);

  // Typing replaces the selection; the cursor lands after what was typed.
  text = "hello world";
  c = TextCursor{11, 6};
  EXPECT_EQ(selected_text(text, c), "world");
  EXPECT_TRUE(insert_text(text, c, "there\n"));
  EXPECT_EQ(text, "hello there ");
  EXPECT_EQ(c, (TextCursor{12, 12}));
  EXPECT_FALSE(insert_text(text, c, "\x01"));
  // The two ends may come in either order, as {11, 6} did above. With a selection, deleting
  // backward removes all of it, not one character.
  c = TextCursor{0, 5};
  EXPECT_TRUE(delete_backward(text, c));
  EXPECT_EQ(text, " there ");
}

TEST(TextEdit, WordAtAPlace) {
  struct Case {
    std::string text;
    std::size_t pos;
    std::string want;
  };
  const std::string arabic = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
  const Case cases[] = {
      {"hello world", 2, "hello"},
      {"hello world", 5, "hello"},  // at the end of a word, the word before
      {"hello world", 6, "world"},
      {"hello world", 11, "world"},
      {"foo  bar", 4, "  "},
      {"a--b", 2, "--"},
      {"a--b", 1, "a"},  // right after a word: that word
      {"report_2025.pdf", 3, "report_2025"},
      {arabic, 2, "\u0645\u0631\u062D\u0628\u0627"},
      {arabic, arabic.size(), "\u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    const ByteRange r = word_at(c.text, c.pos);
    EXPECT_EQ(c.text.substr(r.start, r.end - r.start), c.want) << c.text << " @" << c.pos;
  }
}

// "abc " then Arabic "مال" in a left-to-right line: the Arabic run is placed
// right to left, meem at the far right.
CaretLine latin_then_arabic() {
  // Each glyph holds its byte start and end, its left and right x, and whether it reads right to
  // left.
  std::vector<CaretGlyph> g{
      {0, 1, 0, 10, false},   {1, 2, 10, 20, false}, {2, 3, 20, 30, false}, {3, 4, 30, 40, false},
      {4, 6, 60, 70, true},   {6, 8, 50, 60, true},  {8, 10, 40, 50, true},
  };
  return CaretLine(std::move(g), 10, false);
}

TEST(CaretLine, CaretStandsAtTheLeadingEdge) {
  const CaretLine line = latin_then_arabic();
  // A right-to-left letter leads with its right edge, so offset 4 stands at 70, not at 40 where
  // the space ends. Offset 10 takes the last letter's left edge.
  const std::pair<std::size_t, float> want[] = {{0, 0}, {1, 10}, {3, 30}, {4, 70}, {6, 60}, {8, 50}, {10, 40}};
  for (auto [pos, x] : want) EXPECT_EQ(line.caret_x(pos), x) << pos;
  EXPECT_EQ(CaretLine().caret_x(0), 0.0f);
}

TEST(CaretLine, ArrowsMoveOnTheScreenAcrossADirectionChange) {
  const CaretLine line = latin_then_arabic();
  std::vector<std::size_t> rightwards;
  for (std::size_t p = 0, i = 0; i < 9; ++i) rightwards.push_back(p = line.move_right(p));
  // After 3 the offset jumps to 10, because the left end of the Arabic word is the end of the
  // text; it then falls to 4 and stays there.
  EXPECT_EQ(rightwards, (std::vector<std::size_t>{1, 2, 3, 10, 8, 6, 4, 4, 4}));
  std::vector<std::size_t> leftwards;
  for (std::size_t p = 4, i = 0; i < 8; ++i) leftwards.push_back(p = line.move_left(p));
  EXPECT_EQ(leftwards, (std::vector<std::size_t>{6, 8, 10, 3, 2, 1, 0, 0}));
}

TEST(CaretLine, RightToLeftLineWithANumber) {
  // "مال 12": right to left; the number keeps its order at the left end.
  std::vector<CaretGlyph> g{
      {0, 2, 50, 60, true}, {2, 4, 40, 50, true},  {4, 6, 30, 40, true},
      {6, 7, 20, 30, true}, {7, 8, 0, 10, false}, {8, 9, 10, 20, false},
  };
  const CaretLine line(std::move(g), 9, true);
  std::vector<std::size_t> leftwards;
  for (std::size_t p = 0, i = 0; i < 7; ++i) leftwards.push_back(p = line.move_left(p));
  // From the space at x 30 the next stop is 9 at x 20, the number's right end; the digits are then
  // crossed last to first.
  EXPECT_EQ(leftwards, (std::vector<std::size_t>{2, 4, 6, 9, 8, 7, 7}));
  EXPECT_EQ(line.caret_x(9), 20.0f) << "the end of the text follows the number";
  EXPECT_EQ(CaretLine({}, 0, true).caret_x(0), 0.0f);
}

TEST(CaretLine, ClicksAndSelections) {
  const CaretLine line = latin_then_arabic();
  EXPECT_EQ(line.hit(-5), 0u);
  EXPECT_EQ(line.hit(12), 1u);
  EXPECT_EQ(line.hit(43), 10u);
  EXPECT_EQ(line.hit(48), 8u);
  EXPECT_EQ(line.hit(100), 4u);
  // The space and two of the Arabic letters: two pieces on the screen.
  using Spans = std::vector<std::pair<float, float>>;
  // The lam, bytes 8 to 10, fills the gap from 40 to 50. Boxes that touch are merged, so the full
  // range below gives one span.
  EXPECT_EQ(line.spans(3, 8), (Spans{{30, 40}, {50, 70}}));
  EXPECT_EQ(line.spans(0, 10), (Spans{{0, 70}}));
  EXPECT_TRUE(line.spans(5, 5).empty());
}

}  // namespace
}  // namespace nv
