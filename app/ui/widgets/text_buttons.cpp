/*
 * Draws buttons and check boxes by letting ImGui handle an item with a hidden label, then painting
 * the prepared text over its box. The item's rectangle and pointer state are read straight after
 * it is added, since ImGui keeps them for the last item only. The text goes to the window's draw
 * list at a position worked out from that rectangle.
 */
#include "ui/widgets/text_buttons.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/i18n/language.h"
#include "ui/widgets/labels.h"

namespace nv {

namespace {

WidgetText prepared(std::string_view text) {
  return bidi_widget_text(make_widget_text(std::string(text), TextStyle::kButton), kNoWrap);
}

ItemResponse last_item(bool clicked) {
  return ItemResponse{ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), ImGui::IsItemHovered(), clicked};
}

}  // namespace

ItemResponse text_button(const char* id, std::string_view text) { return text_button(id, prepared(text)); }

ItemResponse text_button(const char* id, const WidgetText& label) {
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const ImVec2 size = label.size();
  ImGui::PushID(id);
  // At least one font height tall, so an empty or low label does not flatten the button. A 40 x 12
  // label with padding 8 x 4 and font size 16 gives 56 x 24.
  const bool clicked = ImGui::Button("##button", ImVec2(size.x + 2 * pad.x, std::max(size.y, ImGui::GetFontSize()) + 2 * pad.y));
  ItemResponse r = last_item(clicked);
  ImGui::PopID();
  // Centred on the box ImGui reported, so the label follows it wherever it was placed.
  const ImVec2 at((r.min.x + r.max.x - size.x) * 0.5f, (r.min.y + r.max.y - size.y) * 0.5f);
  label.draw(ImGui::GetWindowDrawList(), at);
  return r;
}

ItemResponse text_button_if(const char* id, std::string_view text, bool enabled, std::string_view disabled_reason) {
  ImGui::BeginDisabled(!enabled);
  ItemResponse r = text_button(id, text);
  ImGui::EndDisabled();
  // ImGui reports a disabled item as not hovered unless this flag is given, so `r.hovered` cannot
  // be used to decide on the reason.
  if (!enabled && !disabled_reason.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    show_hover_text(disabled_reason);
  r.clicked = r.clicked && enabled;
  return r;
}

ItemResponse text_check_box(const char* id, bool& value, std::string_view text) {
  const WidgetText label = prepared(text);
  const ImGuiStyle& style = ImGui::GetStyle();
  const float box = ImGui::GetFrameHeight();
  const ImVec2 size = label.size();
  // One item covers box, gap and text, so a click on the text toggles too.
  const ImVec2 total(box + style.ItemInnerSpacing.x + size.x, box);
  ImGui::PushID(id);
  const bool clicked = ImGui::InvisibleButton("##check", total);
  ItemResponse r = last_item(clicked);
  ImGui::PopID();
  // Inverted before drawing, so the mark shows the new value in the same frame.
  if (clicked) value = !value;

  const bool rtl = ui_is_right_to_left();
  const ImVec2 box_min(rtl ? r.max.x - box : r.min.x, r.min.y);
  const ImVec2 box_max(box_min.x + box, box_min.y + box);
  const bool held = ImGui::IsItemActive();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(box_min, box_max,
                    ImGui::GetColorU32(held ? ImGuiCol_FrameBgActive : r.hovered ? ImGuiCol_FrameBgHovered
                                                                                 : ImGuiCol_FrameBg),
                    style.FrameRounding);
  // The box's fill is the window's own colour in the light theme: without
  // its frame an unticked box cannot be seen.
  dl->AddRect(box_min, box_max, ImGui::GetColorU32(ImGuiCol_Border), style.FrameRounding, 0,
              std::max(1.0f, style.FrameBorderSize));
  if (value) {
    // A box of 24 gets a margin of 4 and a mark 16 wide.
    const float pad = std::max(1.0f, box / 6.0f);
    ImGui::RenderCheckMark(dl, ImVec2(box_min.x + pad, box_min.y + pad), ImGui::GetColorU32(ImGuiCol_CheckMark),
                           box - pad * 2.0f);
  }
  // In a right-to-left interface the text ends one inner spacing left of the box, so its own width
  // is subtracted as well.
  const float text_x = rtl ? box_min.x - style.ItemInnerSpacing.x - size.x : box_max.x + style.ItemInnerSpacing.x;
  label.draw(dl, ImVec2(text_x, r.min.y + (box - size.y) * 0.5f));
  return r;
}

}  // namespace nv
