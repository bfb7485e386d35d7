#pragma once
// The one thing the text layout asks of a font: how far each glyph advances
// and how tall a line is. The layout is plain code over this interface, so it
// is tested with made-up metrics; the window implements it over its fonts
// (glyph_font_metrics.h).
//
// Thread safety: implementations are read-only after construction.

namespace nv {

class GlyphMetrics {
 public:
  virtual ~GlyphMetrics() = default;

  // Horizontal advance, in points, of the glyph the font draws for `cp` (its
  // fallback glyph when it has none).
  virtual float advance(char32_t cp) const = 0;

  // Height of one line of text, in points.
  virtual float line_height() const = 0;
};

}  // namespace nv
