/*
 * Scales the font's built-size measurements to the requested pixel size, after mapping each code
 * point to one ImGui can look up.
 */
#include "kit/text/glyph_font_metrics.h"

namespace nv {

ImWchar imgui_char(char32_t cp) {
  return cp > IM_UNICODE_CODEPOINT_MAX ? static_cast<ImWchar>(0xFFFD) : static_cast<ImWchar>(cp);
}

float FontMetrics::advance(char32_t cp) const {
  return font_->GetCharAdvance(imgui_char(cp)) * (size_ / font_->FontSize);
}

InkSpan FontMetrics::ink(char32_t cp) const {
  const ImFontGlyph* glyph = font_->FindGlyph(imgui_char(cp));
  // A glyph without a visible shape answers with its advance box.
  if (glyph == nullptr || !glyph->Visible) return GlyphMetrics::ink(cp);
  float scale = size_ / font_->FontSize;
  return InkSpan{glyph->X0 * scale, glyph->X1 * scale};
}

}  // namespace nv
