#pragma once
// Made-up font metrics for layout tests (the kit's FakeMetrics) and helpers
// that read a galley back.

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/unicode.h"
#include "ui/text/bidi_galley.h"
#include "kit/text/glyph_metrics.h"
#include "kit/text/glyph_piece.h"
#include "kit/text/fake_glyph_metrics.h"

namespace nv::testing {


// The characters of `row` as they appear from left to right, read from the
// text (not the drawn forms). Controls are left out; a ligature's place
// holder counts, at the edge where its letter's half of the ligature is.
inline std::string visual_chars(const TextGalley& g, size_t row = 0) {
  std::vector<PlacedGlyph> glyphs;
  for (const PlacedGlyph& p : g.rows.at(row).glyphs)
    if (p.draw == 0xFEFF || !draws_nothing(p.draw)) glyphs.push_back(p);
  auto centre = [](const PlacedGlyph& p) { return p.x + p.advance / 2; };
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [&](const PlacedGlyph& a, const PlacedGlyph& b) { return centre(a) < centre(b); });
  std::string out;
  for (const PlacedGlyph& p : glyphs) {
    size_t pos = p.byte;
    append_utf8(out, decode_utf8(g.text, pos));
  }
  return out;
}

// The drawn code points of `row` from left to right (mirrored brackets and
// presentation forms as drawn), as UTF-8.
inline std::string visual_drawn(const TextGalley& g, size_t row = 0) {
  std::vector<PlacedGlyph> glyphs;
  for (const PlacedGlyph& p : g.rows.at(row).glyphs)
    if (p.advance > 0) glyphs.push_back(p);
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const PlacedGlyph& a, const PlacedGlyph& b) { return a.x < b.x; });
  std::string out;
  for (const PlacedGlyph& p : glyphs) append_utf8(out, p.draw);
  return out;
}

// Byte offsets of the characters of text[start, end).
inline std::vector<size_t> char_offsets(const std::string& text, size_t start, size_t end) {
  std::vector<size_t> out;
  for (size_t pos = start; pos < end;) {
    out.push_back(pos);
    decode_utf8(text, pos);
  }
  return out;
}

}  // namespace nv::testing
