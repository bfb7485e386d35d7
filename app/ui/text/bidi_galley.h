#pragma once
// A laid-out text ready to draw: rows of glyphs where every character of the
// row's text has exactly one glyph, stored in text order and placed at its
// visual position. Cursor and selection code can therefore walk glyphs by
// character, and drawing can walk them in any order.
//
// Thread safety: plain values and pure functions.

#include <cstddef>
#include <string>
#include <vector>

#include "ui/text/bidi_layout.h"
#include "kit/text/glyph_piece.h"

namespace nv {

struct GalleyRow {
  std::vector<PlacedGlyph> glyphs;  // one per character of [start, end), in text order;
                                    // x from the galley's left edge, y from the row's top
  size_t start = 0, end = 0;        // byte offsets in the text
  float x = 0;                      // left edge of the row's content
  float y = 0;                      // top of the row
  float width = 0;
  float height = 0;
  bool ends_with_newline = false;
};

struct TextGalley {
  std::vector<GalleyRow> rows;
  std::string text;     // the whole text in reading order (for an elided text, the uncut text)
  float width = 0;
  float height = 0;
  bool elided = false;  // the rows show a shortened text ending in "…"
};

// Turns a layout into a galley. Each piece is centred vertically on the row's
// content height. Rows of a right-to-left line end at the galley's right edge
// (a wrapped Arabic paragraph is ragged on the left), other rows start at its
// left edge. A character that no piece shows (a control) gets a glyph
// that draws nothing, placed where the glyph before it in text order is.
TextGalley ui_text_galley(const BidiLayout& layout);

}  // namespace nv
