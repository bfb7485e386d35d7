#pragma once
// Bidirectional layout of a text into rows of glyph pieces in visual order.
//
// Texts are kept in reading order everywhere; this is where the visual order
// is made, every time a text is shown. Per line (split at line feeds): choose
// the base direction, resolve levels with the bidirectional algorithm, cut
// runs, make each run's glyph pieces (Arabic shaped), wrap runs into rows by
// words, and order each row's runs visually. `ui_text_galley` (bidi_galley.h)
// then gives every character exactly one glyph in text order.
//
// Nothing is cached: callers lay a text out again each frame.
// Thread safety: pure function, callable from any thread.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kit/text/bidi_controls.h"
#include "kit/text/glyph_piece.h"

namespace nv {

struct PlacedPiece {
  GlyphPiece piece;
  size_t start = 0, end = 0;  // byte offsets in the whole text
  float x = 0;                // left edge from the row's left edge
};

struct BidiRow {
  std::vector<PlacedPiece> pieces;  // visual order, left to right
  size_t start = 0, end = 0;        // the row's text; the line feed after a line is in no row
  float width = 0;                  // sum of the pieces' widths
  float height = 0;                 // tallest piece or a space, plus 2
  bool ends_with_newline = false;   // last row of a line followed by a line feed
  bool right_to_left = false;       // its line's base direction
};

struct BidiLayout {
  std::vector<BidiRow> rows;  // top to bottom; never empty
  std::string text;
  float width = 0;            // the widest row, at least 0
  float height = 0;           // sum of the row heights
};

inline constexpr float kNoWrap = std::numeric_limits<float>::infinity();

// Where a wrapped line may break: only at spaces (a word wider than the wrap
// width stays whole, running past it), or also between the letters of such a
// word (hover texts, which must stay inside the window whatever they hold).
enum class WordBreak : uint8_t { kAtSpaces, kInsideLongWords };

// Lays out UTF-8 `text`. `prefer_rtl` makes a line that holds right-to-left
// letters right to left even when it starts with a Latin word (the Arabic
// interface sets it); a line without R or AL letters stays left to right.
// `wrap_width` in points, kNoWrap for none. `policy` says which explicit
// formatting characters act (bidi_controls.h). With kInsideLongWords a word
// wider than `wrap_width` is cut between letters (a mark stays with its
// letter); the pieces keep the word's shaping and visual order.
BidiLayout layout_ui_text(const GlyphMetrics& metrics, std::string_view text, bool prefer_rtl,
                          float wrap_width = kNoWrap,
                          FormattingPolicy policy = FormattingPolicy::kProgramText,
                          WordBreak breaks = WordBreak::kAtSpaces);

}  // namespace nv
