/*
 * Builds formatted texts, chooses the width they wrap or shorten to, and places them as ImGui
 * items. The label functions pass through bidi_widget_text and end in show_text, which measures,
 * reserves space and draws. Widths come from the current directional area when there is one, else
 * from the ImGui window. The functions that return a WidgetText stop before drawing and leave that
 * to the caller.
 */
#include "ui/widgets/labels.h"

#include <imgui_internal.h>

#include <algorithm>

#include "ui/widgets/fit_text.h"
#include "kit/text/glyph_font_metrics.h"
#include "ui/i18n/language.h"

namespace nv {
namespace {

// Width the current place offers: what is left on a row's line or a scope's
// width, else ImGui's available width.
float offered_width() {
  if (DirectionalArea* area = current_directional_area()) return area->remaining_width();
  return ImGui::GetContentRegionAvail().x;
}

}  // namespace

float label_wrap_width() {
  if (DirectionalArea* area = current_directional_area())
    return area->wraps_text() ? std::max(10.0f, area->width()) : kNoWrap;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // ImGui keeps a negative value for no wrapping, 0 for the edge of the content region and a
  // positive one for a window-local x; the minimum of 10 keeps a cursor near or past that x from
  // giving a useless width.
  float wrap_pos = window->DC.TextWrapPos;
  if (wrap_pos < 0.0f) return kNoWrap;
  return std::max(10.0f, ImGui::CalcWrapWidthForPos(window->DC.CursorPos, wrap_pos));
}

ItemResponse show_text(const WidgetText& text) {
  ImVec2 size = text.size();
  DirectionalArea* area = current_directional_area();
  // The area learns the size before the cursor is read, so a cursor it moves is the one used;
  // end_item closes the pair below.
  if (area != nullptr) area->begin_item(size);
  ImVec2 pos = ImGui::GetCursorScreenPos();
  ImRect box(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::ItemSize(size);
  ItemResponse response{box.Min, box.Max, false, false};
  // ItemSize has already taken the space, so a clipped text still holds its place; it is just not
  // drawn, and hovered and clicked stay false.
  if (ImGui::ItemAdd(box, 0)) {
    text.draw(ImGui::GetWindowDrawList(), pos);
    response.hovered = ImGui::IsItemHovered();
    response.clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
  }
  if (area != nullptr) area->end_item();
  return response;
}

ItemResponse bidi_label(std::string_view text) {
  return bidi_label(make_widget_text(std::string(text)));
}

ItemResponse bidi_label(WidgetText text) {
  return show_text(bidi_widget_text(std::move(text), label_wrap_width()));
}

ItemResponse small_label(std::string_view text) {
  return bidi_label(make_widget_text(std::string(text), TextStyle::kSmall));
}

ItemResponse note_label(std::string_view text) {
  return bidi_label(make_widget_text(std::string(text), TextStyle::kSmall, ImGui::GetColorU32(ImGuiCol_TextDisabled)));
}

ItemResponse strong_label(std::string_view text) {
  return bidi_label(make_widget_text(std::string(text), TextStyle::kStrong));
}

ItemResponse heading_label(std::string_view text) {
  WidgetText w = make_widget_text(std::string(text), TextStyle::kHeading);
  return show_text(bidi_widget_text(std::move(w), std::max(10.0f, offered_width())));
}

WidgetText wrapped_text(std::string_view text) {
  return bidi_widget_text(make_widget_text(std::string(text)), std::max(10.0f, offered_width()));
}

WidgetText directional_rich_text(WidgetText text) { return bidi_widget_text(std::move(text), kNoWrap); }

WidgetText wrapped_bidi_text(std::string_view text) {
  WidgetText w = make_widget_text(std::string(text), TextStyle::kButton);
  // Lays out without asking whether the text needs it, so the result has a galley in every case.
  w.galley = std::make_shared<const TextGalley>(lay_out_with_format(
      w.format, text, /*prefer_rtl=*/false, std::max(10.0f, offered_width()), w.policy));
  return w;
}

WidgetText elided_text(WidgetText text) { return elided_text(std::move(text), offered_width()); }

WidgetText elided_text(WidgetText text, float width) {
  if (text.laid_out() || text.format.font == nullptr) return text;
  width = std::max(0.0f, width);
  // A text that fits and needs no bidirectional layout goes to ImGui as it is.
  if (!text_needs_bidi(text.text) && text.size().x <= width) return text;
  // A strong text is drawn again one pixel to the right, so a width of 100 leaves 99 for the
  // glyphs.
  if (text.format.strong) width = std::max(0.0f, width - 1.0f);
  FontMetrics metrics(text.format.font, text.format.size);
  text.galley = std::make_shared<const TextGalley>(
      fit_text_to_width(metrics, text.text, /*path=*/false, width, text.policy));
  text.wrap_width = 0;
  return text;
}

float hover_text_width(float preferred, float display_width, float window_padding, float edge_padding) {
  // Both sides lose padding: a display 400 wide with paddings 8 and 3 leaves 400 - 22 = 378, so a
  // preferred 455 becomes 378.
  float room = display_width - 2.0f * (window_padding + edge_padding);
  return std::max(10.0f, std::min(preferred, room));
}

float tooltip_wrap_width() {
  const ImGuiStyle& style = ImGui::GetStyle();
  return hover_text_width(ImGui::GetFontSize() * 35.0f, ImGui::GetIO().DisplaySize.x, style.WindowPadding.x,
                          style.DisplaySafeAreaPadding.x);
}

WidgetText hover_text(WidgetText text) {
  text.breaks = WordBreak::kInsideLongWords;
  return bidi_widget_text(std::move(text), tooltip_wrap_width());
}

void show_hover_text(WidgetText text) {
  // Checked before BeginTooltip, which would otherwise show an empty box.
  if (text.text.empty()) return;
  ImGui::BeginTooltip();
  show_text(hover_text(std::move(text)));
  ImGui::EndTooltip();
}

void show_hover_text(std::string_view text) {
  if (text.empty()) return;
  show_hover_text(make_widget_text(std::string(text)));
}

WidgetText hint_text(std::string_view text) {
  // Only a hint that gets laid out carries the weak colour; others come back in the body format.
  if (!text_needs_bidi(text)) return make_widget_text(std::string(text));
  return bidi_widget_text(make_widget_text(std::string(text), TextStyle::kWeak), kNoWrap);
}

WidgetText window_title_text(std::string_view text) {
  return bidi_widget_text(make_widget_text(std::string(text), TextStyle::kHeading), kNoWrap);
}

}  // namespace nv
