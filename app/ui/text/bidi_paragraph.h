#pragma once
// One line of text run through the Unicode bidirectional algorithm (FriBidi)
// as a single paragraph: its base direction, the isolate around a leading
// number, the resolved level and the shaped form of every character, and the
// line rules (L1) for any stretch of it that ends up on one row.
//
// Thread safety: pure functions and a plain value, callable from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/text/bidi_controls.h"

namespace nv {

struct LineChar {
  char32_t cp = 0;
  size_t byte = 0;  // offset in the whole text
  size_t len = 0;   // bytes of its UTF-8 form (1 for an ill-formed byte)
};

// The characters of `line` (ill-formed bytes become U+FFFD, one per byte),
// with byte offsets shifted by `offset`.
std::vector<LineChar> decode_line(std::string_view line, size_t offset);

// Base direction of a line: the first character of class L, R or AL decides;
// without one, or when it is L, the line is right to left only when
// `prefer_rtl` is set and some character of the line is R or AL.
bool line_is_rtl(const std::vector<LineChar>& chars, bool prefer_rtl);

// Number of leading characters that are kept together left to right: when the
// line starts with an ASCII digit or U+00A9, the characters before the first R
// or AL character, less those at its end after the last ASCII letter or
// digit. 0 when the line starts otherwise.
size_t leading_number_length(const std::vector<LineChar>& chars);

// Whether a character can give a left-to-right paragraph any level other than
// 0: right-to-left letters, Arabic numbers, explicit formatting characters.
bool may_raise_level(char32_t cp);

// How many level entries `row_levels` has handed to the line rules on this
// thread since it started: a count of work, for tests that check wrapping
// stays linear in the length of the text.
size_t bidi_row_level_work();

class BidiParagraph {
 public:
  BidiParagraph(std::vector<LineChar> chars, bool prefer_rtl, FormattingPolicy policy);

  const std::vector<LineChar>& chars() const { return chars_; }
  bool right_to_left() const { return rtl_; }
  uint8_t base_level() const { return rtl_ ? 1 : 0; }
  size_t isolated_length() const { return isolated_; }

  // Resolved embedding level of character i (before the line rules).
  uint8_t level(size_t i) const { return algo_levels_[algo_index(i)]; }

  // What to draw for character i: its Arabic presentation form, or itself.
  char32_t shaped(size_t i) const { return shaped_[i]; }

  // Levels of characters [first, last) after the line rules (L1) for a row
  // holding exactly those characters. REQUIRES: first < last <= chars().size().
  std::vector<uint8_t> row_levels(size_t first, size_t last) const;

 private:
  size_t algo_index(size_t i) const {
    return isolated_ == 0 ? i : (i < isolated_ ? i + 1 : i + 2);
  }

  std::vector<LineChar> chars_;
  bool rtl_ = false;
  size_t isolated_ = 0;
  std::vector<uint32_t> algo_types_;   // FriBidi classes of the text given to the algorithm
  std::vector<uint8_t> algo_levels_;
  std::u32string shaped_;
};

}  // namespace nv
