#pragma once
// Cutting a line into runs of one level and kind, turning each run into the
// glyph pieces that show it, and ordering runs visually (rule L2).
//
// Thread safety: pure functions, callable from any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/text/bidi_paragraph.h"
#include "kit/text/glyph_piece.h"

namespace nv {

struct BidiRun {
  size_t first = 0, last = 0;  // character indices in the line, [first, last)
  size_t start = 0, end = 0;   // byte offsets in the whole text, [start, end)
  uint8_t level = 0;           // odd means right to left
  bool whitespace = false;     // a single whitespace character
  bool control = false;        // characters that steer the algorithm; never drawn
};

// A character starts a new run when its level differs from the run's, when it
// or the run is whitespace (every whitespace character is a run of its own),
// at an odd level where Arabic meets non-Arabic, and where control characters
// meet others.
std::vector<BidiRun> split_runs(const BidiParagraph& para);

struct LayoutPiece {
  GlyphPiece piece;
  size_t start = 0, end = 0;  // byte offsets in the whole text
};

// The pieces that show one run, in the order they are placed left to right:
// - a control run has none;
// - right to left with Arabic: one piece, shaped, reading order placed from
//   the right, brackets mirrored;
// - right to left without Arabic: one piece, characters reversed, brackets
//   mirrored;
// - left to right holding Arabic (Arabic-Indic digits) or only ASCII digits:
//   one piece per character;
// - any other left-to-right run: one piece as written.
std::vector<LayoutPiece> run_pieces(const BidiParagraph& para, const BidiRun& run,
                                    const GlyphMetrics& metrics);

// Visual order (left to right) of items with the given levels, by rule L2:
// from the highest level down to the lowest odd one, every maximal stretch at
// that level or above is reversed. Returns item indices.
std::vector<size_t> visual_order(std::span<const uint8_t> levels);

}  // namespace nv
