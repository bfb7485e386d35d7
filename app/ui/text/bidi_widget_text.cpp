/*
 * Builds styled widget texts, then measures and draws them in one of two ways. A text that needs
 * bidirectional handling gets a galley with its rows already made; any other keeps its string and
 * leaves wrapping to ImGui. `size` and `draw` choose by whether the galley is there, so both have
 * to treat the two forms alike. The style is fixed first, because layout measures with its font
 * and size.
 */
#include "ui/text/bidi_widget_text.h"

#include <imgui_internal.h>

#include <cmath>

#include "core/base/unicode.h"
#include "kit/text/bidi_chars.h"
#include "kit/text/glyph_draw.h"
#include "ui/text/galley_draw.h"
#include "kit/text/glyph_font_metrics.h"
#include "ui/i18n/language.h"

namespace nv {

// Font and size are read from ImGui's current state and stored, so a later font change does not
// reach a format already made. Scaled sizes are rounded to whole numbers: 13 becomes 11 when small
// (11.05) and 19 as a heading (18.85).
TextFormat style_format(TextStyle style, std::optional<ImU32> color) {
  TextFormat f;
  f.font = ImGui::GetFont();
  f.size = ImGui::GetFontSize();
  f.color = ImGui::GetColorU32(style == TextStyle::kWeak ? ImGuiCol_TextDisabled : ImGuiCol_Text);
  switch (style) {
    case TextStyle::kSmall:
      f.size = std::round(f.size * 0.85f);
      break;
    case TextStyle::kStrong:
      f.strong = true;
      break;
    case TextStyle::kHeading:
      f.size = std::round(f.size * 1.45f);
      break;
    default:
      break;
  }
  // A colour given by the caller wins over the style's, the weak one included.
  if (color) f.color = *color;
  return f;
}

namespace {

// The title font draws headings sharper than a scaled-up body font, but it
// holds Latin and Arabic only.
ImFont*& heading_font_slot() {
  // Null until `set_heading_font` stores a font; until then headings keep the current font.
  static ImFont* font = nullptr;
  return font;
}

ImFont* heading_font(std::string_view text) {
  ImFont* title = heading_font_slot();
  if (title == nullptr) return nullptr;
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = decode_utf8(text, pos);
    if (draws_nothing(cp) || cp == U' ') continue;
    // One missing glyph rejects the title font for the whole heading, so a heading is never drawn
    // in two fonts. Spaces and characters that draw nothing are not looked up.
    if (title->FindGlyphNoFallback(imgui_char(cp)) == nullptr) return nullptr;
  }
  return title;
}

}  // namespace

void set_heading_font(ImFont* font) { heading_font_slot() = font; }

WidgetText make_widget_text(std::string text, TextStyle style, std::optional<ImU32> color) {
  WidgetText w;
  w.format = style_format(style, color);
  if (style == TextStyle::kHeading) {
    // The check reads `text`, so it has to come before the string is moved into the widget.
    if (ImFont* f = heading_font(text)) w.format.font = f;
  }
  w.text = std::move(text);
  return w;
}

// Strong text is drawn a second time 1 point to the right, and the extra point of width makes room
// for that.
ImVec2 WidgetText::size() const {
  float bold = format.strong ? 1.0f : 0.0f;
  if (galley) return ImVec2(galley->width + bold, galley->height);
  if (format.font == nullptr) return ImVec2(0, 0);
  ImVec2 s = format.font->CalcTextSizeA(format.size, FLT_MAX, wrap_width, text.data(),
                                        text.data() + text.size());
  return ImVec2(s.x + bold, s.y);
}

void WidgetText::draw(ImDrawList* draw_list, ImVec2 pos, std::optional<ImU32> color) const {
  if (format.font == nullptr) return;
  // Colours pass through the style's alpha like ImGui's own text.
  ImU32 col = ImGui::GetColorU32(color.value_or(format.color));
  int passes = format.strong ? 2 : 1;
  for (int i = 0; i < passes; ++i) {
    ImVec2 at(pos.x + static_cast<float>(i), pos.y);
    if (galley) {
      // Rows carry 2 points below the glyphs; glyphs sit at the row's top.
      draw_galley(draw_list, format.font, format.size, at, col, *galley);
    } else {
      draw_list->AddText(format.font, format.size, at, col, text.data(), text.data() + text.size(),
                         wrap_width);
    }
  }
}

bool text_needs_bidi(std::string_view text) { return ui_is_right_to_left() || has_strong_rtl(text); }

TextGalley lay_out_with_format(const TextFormat& format, std::string_view text, bool prefer_rtl,
                               float wrap_width, FormattingPolicy policy, WordBreak breaks) {
  FontMetrics metrics(format.font, format.size);
  return ui_text_galley(layout_ui_text(metrics, text, prefer_rtl, wrap_width, policy, breaks));
}

WidgetText layout_widget_text_bidi(WidgetText text, float wrap_width) {
  if (text.laid_out() || text.format.font == nullptr) return text;
  // The point that `size` adds for strong text is taken off first, so at a limit of 100 the rows
  // are wrapped at 99. An infinite width stays infinite.
  float width = text.format.strong ? wrap_width - 1.0f : wrap_width;
  text.galley = std::make_shared<const TextGalley>(
      lay_out_with_format(text.format, text.text, ui_is_right_to_left(), width, text.policy, text.breaks));
  // The galley holds finished rows, so no wrap width is left for ImGui to apply.
  text.wrap_width = 0;
  return text;
}

WidgetText bidi_widget_text(WidgetText text, float wrap_width) {
  if (text.laid_out()) return text;
  if (!text_needs_bidi(text.text)) {
    // ImGui reads a wrap width of 0 as no wrapping, so an infinite width becomes 0. A finite one
    // is kept at 1 or more: -3 becomes 1 and still wraps instead of turning wrapping off.
    text.wrap_width = std::isfinite(wrap_width) ? std::max(wrap_width, 1.0f) : 0.0f;
    return text;
  }
  return layout_widget_text_bidi(std::move(text), wrap_width);
}

// Here the first strong letter of each line decides its direction, whatever the interface
// language: a line that starts with a Latin word stays left to right.
WidgetText layout_text_galley(std::string_view text) {
  WidgetText w = make_widget_text(std::string(text));
  if (text_needs_bidi(text) && w.format.font != nullptr) {
    w.galley = std::make_shared<const TextGalley>(
        lay_out_with_format(w.format, text, /*prefer_rtl=*/false, kNoWrap, w.policy));
  }
  return w;
}

}  // namespace nv
