#pragma once
// Glyph metrics of an ImGui font at a given pixel size.
//
// ImGui characters are 16-bit: a code point above U+FFFF is measured (and
// drawn, glyph_draw.h) as U+FFFD, the way ImGui's own text functions treat it.
//
// Thread safety: reads the font only; use it where the font is alive and not
// being rebuilt (the GUI thread, during a frame).

#include <imgui.h>

#include "kit/text/glyph_metrics.h"

namespace nv {

// The code point ImGui can hold for `cp`.
ImWchar imgui_char(char32_t cp);

class FontMetrics final : public GlyphMetrics {
 public:
  // REQUIRES: font != nullptr and its atlas is built.
  FontMetrics(const ImFont* font, float size) : font_(font), size_(size) {}

  float advance(char32_t cp) const override;
  InkSpan ink(char32_t cp) const override;
  float line_height() const override { return size_; }

  const ImFont* font() const { return font_; }
  float size() const { return size_; }

 private:
  const ImFont* font_;
  float size_;
};

}  // namespace nv
