#pragma once
// The editing model of a single-line text field, apart from any drawing: the
// text in reading order, a cursor and a selection anchor as byte offsets on
// character boundaries, the edits (typing, Backspace, Delete, cut, paste), word
// selection, and the cursor's moves over the laid-out line.
//
// Moves are visual: the line is laid out (bidi_galley.h, one glyph per
// character in text order), every character knows its two edges and whether it
// was placed right to left, and Left and Right step the cursor one place
// towards that side of the screen, so in an Arabic word Left goes forward in
// the text and in a Latin word backward. Every byte offset of a character
// boundary has one place on the screen (`CaretLine::caret_x`); where two
// offsets share a screen place (where the directions meet), the move picks the
// one the crossed character leads to.
//
// Thread safety: plain values and pure functions.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// Cursor and anchor (the other end of the selection; equal: no selection).
struct TextCursor {
  std::size_t cursor = 0;
  std::size_t anchor = 0;

  bool has_selection() const { return cursor != anchor; }
  std::size_t sel_start() const { return cursor < anchor ? cursor : anchor; }
  std::size_t sel_end() const { return cursor < anchor ? anchor : cursor; }
  bool operator==(const TextCursor&) const = default;
};

// The previous / next character boundary of valid UTF-8 (0 and size() at the ends).
std::size_t prev_char_boundary(std::string_view text, std::size_t pos);
std::size_t next_char_boundary(std::string_view text, std::size_t pos);

// `text` as a field holds it: line breaks and TABs become spaces, other
// control characters (and ill-formed bytes) are dropped. Pasted and typed text
// goes through it.
std::string single_line_text(std::string_view text);

// Replaces the selection (or inserts at the cursor) with `insert` after
// single_line_text; the cursor lands after it. Returns whether the text changed.
bool insert_text(std::string& text, TextCursor& c, std::string_view insert);

// Backspace / Delete: the selection, else the character before / after the
// cursor. Returns whether the text changed.
bool delete_backward(std::string& text, TextCursor& c);
bool delete_forward(std::string& text, TextCursor& c);

std::string selected_text(std::string_view text, const TextCursor& c);

// The word around `pos` for a double click: the run of letters, marks and
// digits (and "_") that holds the character at `pos` (or the one before it at
// the end of a word); on other characters, the run of the same kind of
// characters (spaces, or punctuation). [start, end) byte offsets.
struct ByteRange {
  std::size_t start = 0, end = 0;
  bool operator==(const ByteRange&) const = default;
};
ByteRange word_at(std::string_view text, std::size_t pos);

// One character of the laid-out line: its byte range, its two edges on the
// screen and its direction.
struct CaretGlyph {
  std::size_t byte = 0, next = 0;
  float left = 0, right = 0;
  bool rtl = false;
};

// The screen geometry of a laid-out line, for caret placement, moves and hit
// tests. `glyphs` in text order covering the whole text.
class CaretLine {
 public:
  CaretLine() : CaretLine({}, 0, false) {}
  CaretLine(std::vector<CaretGlyph> glyphs, std::size_t text_size, bool line_rtl);

  // Where the caret for byte offset `pos` stands: the leading edge of the
  // character that starts there (its left edge, or its right edge when right to
  // left), else the trailing edge of the character that ends there; the line's
  // start edge for an empty text.
  float caret_x(std::size_t pos) const;

  // The offset one place to the left / right of `pos` on the screen; `pos`
  // itself at the edge of the line.
  std::size_t move_left(std::size_t pos) const;
  std::size_t move_right(std::size_t pos) const;

  // The offset nearest to `x` (a click).
  std::size_t hit(float x) const;

  // The screen spans of the characters in [start, end), merged where they touch.
  std::vector<std::pair<float, float>> spans(std::size_t start, std::size_t end) const;

  float width() const { return width_; }

 private:
  std::size_t move(std::size_t pos, int side) const;

  struct Stop {
    std::size_t pos;
    float x;
  };
  std::vector<CaretGlyph> glyphs_;
  std::vector<Stop> stops_;  // by offset: every character boundary and its place
  bool rtl_ = false;
  float width_ = 0;
};

}  // namespace nv
