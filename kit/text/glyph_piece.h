#pragma once
// A piece of text placed as glyphs on one line: the smallest unit the layout
// measures and the drawing step draws. Every glyph remembers the byte offset
// of the character it stands for, so a laid-out text keeps exactly one glyph
// per character whatever its visual position.
//
// A right-to-left piece is given in reading order and placed from its right
// edge leftwards; a combining mark is drawn over the letter it follows instead
// of taking room of its own, its shape centred over the letter's shape.
// Fonts disagree on where a mark's shape lies around its origin (DejaVu's
// Arabic marks lie right of it, to sit on a base placed to their right by a
// right-to-left pen; Latin combining marks lie left of it), and without the
// font's own positioning tables only the shapes themselves say where the
// letter is.
//
// Thread safety: pure functions, callable from any thread.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "kit/text/glyph_metrics.h"

namespace nv {

// One character to place: what to draw for it (a presentation form, a
// mirrored bracket, or the character itself) and where it stands in the text.
struct GlyphSource {
  char32_t draw = 0;
  size_t byte = 0;
};

struct PlacedGlyph {
  char32_t draw = 0;   // code point to draw; 0 and the others of `draws_nothing` draw nothing
  size_t byte = 0;     // byte offset of the character it stands for
  float x = 0;         // left edge of the glyph's origin, from the piece's (row's) left edge
  float y = 0;         // top, from the piece's (row's) top
  float advance = 0;   // 0 for characters that draw nothing
};

struct GlyphPiece {
  std::vector<PlacedGlyph> glyphs;  // in the order given
  float width = 0;
  float height = 0;
};

// Characters that never draw and take no room: controls other than TAB,
// bidirectional formatting characters and marks, zero-width spaces and
// joiners, U+FEFF (also the ligature place holder), soft hyphen, variation
// selectors. The fonts have no glyph for them and would show a "?".
bool draws_nothing(char32_t cp);

// Places `sources` left to right in the order given.
GlyphPiece place_glyphs_ltr(const GlyphMetrics& metrics, std::span<const GlyphSource> sources);

// Places `sources` (reading order) right to left: the first at the right edge.
GlyphPiece place_glyphs_rtl(const GlyphMetrics& metrics, std::span<const GlyphSource> sources);

// One run of UTF-8 text as a piece: right to left, its Arabic letters are
// shaped and it is placed from the right edge; left to right, it is placed as
// written. `byte` of each glyph is the offset in `text`. Ill-formed bytes show
// as U+FFFD. For callers with their own simpler direction rules.
GlyphPiece lay_out_run(const GlyphMetrics& metrics, std::string_view text, bool right_to_left);

}  // namespace nv
