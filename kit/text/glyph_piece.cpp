#include "kit/text/glyph_piece.h"

#include "core/base/unicode.h"
#include "kit/text/bidi_chars.h"
#include "kit/text/shaping.h"

namespace nv {

bool draws_nothing(char32_t cp) {
  if (cp < 0x20) return cp != U'\t';
  if (cp >= 0x7F && cp <= 0x9F) return true;
  switch (cp) {
    case 0x00AD:  // soft hyphen
    case 0x034F:  // combining grapheme joiner
    case 0x061C:  // Arabic letter mark
    case 0x180E:
    case 0xFEFF:
      return true;
    default:
      break;
  }
  if (cp >= 0x200B && cp <= 0x200F) return true;  // zero-width space, joiners, LRM, RLM
  if (cp >= 0x2028 && cp <= 0x202E) return true;  // separators, embeddings, overrides
  if (cp >= 0x2060 && cp <= 0x206F) return true;  // word joiner, isolates, deprecated formats
  if (cp >= 0xFE00 && cp <= 0xFE0F) return true;  // variation selectors
  return false;
}

namespace {

float advance_of(const GlyphMetrics& metrics, char32_t cp) {
  return draws_nothing(cp) ? 0.0f : metrics.advance(cp);
}

bool is_mark(char32_t cp) { return bidi_class(cp) == BidiClass::NSM; }

}  // namespace

GlyphPiece place_glyphs_ltr(const GlyphMetrics& metrics, std::span<const GlyphSource> sources) {
  GlyphPiece piece;
  piece.height = metrics.line_height();
  piece.glyphs.reserve(sources.size());
  float x = 0;
  for (const GlyphSource& s : sources) {
    float adv = advance_of(metrics, s.draw);
    piece.glyphs.push_back(PlacedGlyph{s.draw, s.byte, x, 0.0f, adv});
    x += adv;
  }
  piece.width = x;
  return piece;
}

GlyphPiece place_glyphs_rtl(const GlyphMetrics& metrics, std::span<const GlyphSource> sources) {
  GlyphPiece piece;
  piece.height = metrics.line_height();
  piece.glyphs.reserve(sources.size());
  // A mark rides on the last letter before it and takes no room; everything
  // else does. Zero-width place holders (a ligature's lam, a joiner) carry no
  // mark.
  std::vector<float> adv(sources.size());
  std::vector<bool> rides(sources.size());
  bool have_base = false;
  float width = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    adv[i] = advance_of(metrics, sources[i].draw);
    rides[i] = have_base && is_mark(sources[i].draw);
    if (!rides[i]) {
      width += adv[i];
      if (adv[i] > 0) have_base = true;
    }
  }
  float right = width;
  float base_centre = 0;  // middle of the last letter's shape, from the piece's left edge
  for (size_t i = 0; i < sources.size(); ++i) {
    const GlyphSource& s = sources[i];
    if (rides[i]) {
      float x = base_centre - metrics.ink(s.draw).centre();
      piece.glyphs.push_back(PlacedGlyph{s.draw, s.byte, x, 0.0f, adv[i]});
      continue;
    }
    right -= adv[i];
    piece.glyphs.push_back(PlacedGlyph{s.draw, s.byte, right, 0.0f, adv[i]});
    if (adv[i] > 0) base_centre = right + metrics.ink(s.draw).centre();
  }
  piece.width = width;
  return piece;
}

GlyphPiece lay_out_run(const GlyphMetrics& metrics, std::string_view text, bool right_to_left) {
  std::u32string chars;
  std::vector<size_t> bytes;
  for (size_t pos = 0; pos < text.size();) {
    bytes.push_back(pos);
    chars.push_back(decode_utf8(text, pos));
  }
  std::vector<GlyphSource> sources(chars.size());
  if (right_to_left) {
    std::u32string shaped = shape_arabic(chars);
    for (size_t i = 0; i < chars.size(); ++i) sources[i] = {shaped[i], bytes[i]};
    return place_glyphs_rtl(metrics, sources);
  }
  for (size_t i = 0; i < chars.size(); ++i) sources[i] = {chars[i], bytes[i]};
  return place_glyphs_ltr(metrics, sources);
}

}  // namespace nv

