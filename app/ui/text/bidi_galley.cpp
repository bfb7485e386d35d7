/*
 * Turns the visually ordered pieces of a layout into rows whose glyphs follow the text. For each
 * row it first moves the glyphs to their final positions, then files them by byte offset, and last
 * walks the characters to emit one glyph for each. Rows are stacked downwards by their heights.
 */
#include "ui/text/bidi_galley.h"

#include <algorithm>

#include "core/base/unicode.h"

namespace nv {

TextGalley ui_text_galley(const BidiLayout& layout) {
  TextGalley galley;
  galley.text = layout.text;
  galley.width = layout.width;
  galley.height = layout.height;
  float y = 0;
  for (const BidiRow& row : layout.rows) {
    GalleyRow out;
    out.start = row.start;
    out.end = row.end;
    out.y = y;
    out.x = row.right_to_left ? layout.width - row.width : 0.0f;
    out.width = row.width;
    out.height = row.height;
    out.ends_with_newline = row.ends_with_newline;

    std::vector<const PlacedGlyph*> by_byte(row.end - row.start, nullptr);
    std::vector<PlacedGlyph> moved;
    size_t total = 0;
    for (const PlacedPiece& p : row.pieces) total += p.piece.glyphs.size();
    moved.reserve(total);
    for (const PlacedPiece& p : row.pieces) {
      // A row is 2 points taller than its content: a row of 18 and a piece of 12 give (18 - 2 -
      // 12) / 2 = 2 points down.
      float dy = (row.height - 2.0f - p.piece.height) / 2.0f;
      for (const PlacedGlyph& g : p.piece.glyphs) {
        PlacedGlyph m = g;
        m.x += out.x + p.x;
        m.y += dy;
        moved.push_back(m);
      }
    }
    // Pointers are taken only once `moved` is complete, since growing it later could invalidate
    // them.
    for (const PlacedGlyph& g : moved)
      if (g.byte >= row.start && g.byte < row.end) by_byte[g.byte - row.start] = &g;

    std::string_view text(layout.text);
    for (size_t pos = row.start; pos < row.end;) {
      size_t at = pos;
      decode_utf8(text, pos);
      if (const PlacedGlyph* g = by_byte[at - row.start]) {
        out.glyphs.push_back(*g);
      } else {
        float x = out.glyphs.empty() ? out.x : out.glyphs.back().x;
        out.glyphs.push_back(PlacedGlyph{0, at, x, 0.0f, 0.0f});
      }
    }
    y += row.height;
    galley.rows.push_back(std::move(out));
  }
  return galley;
}

}  // namespace nv
