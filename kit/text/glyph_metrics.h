#pragma once
// What the text layout asks of a font: how far each glyph advances, where its
// drawn shape lies, and how tall a line is. The layout is plain code over
// this interface, so it is tested with made-up metrics; the window implements
// it over its fonts (glyph_font_metrics.h).
//
// Thread safety: implementations are read-only after construction.

namespace nv {

// Horizontal extent of a glyph's drawn shape, from its origin, in points.
struct InkSpan {
  float left = 0, right = 0;
  float centre() const { return (left + right) / 2.0f; }
};

class GlyphMetrics {
 public:
  virtual ~GlyphMetrics() = default;

  // Horizontal advance, in points, of the glyph the font draws for `cp` (its
  // fallback glyph when it has none).
  virtual float advance(char32_t cp) const = 0;

  // Where the glyph drawn for `cp` puts ink. Fonts without the shape known
  // answer the advance box.
  virtual InkSpan ink(char32_t cp) const { return InkSpan{0.0f, advance(cp)}; }

  // Height of one line of text, in points.
  virtual float line_height() const = 0;
};

}  // namespace nv
