/*
 * Draws the filter drop-down with its list and reports whether the filter index changed. The combo
 * is opened first, its entries are added only while it is open, and the icon is painted last, so a
 * kind picked in this frame already shows its own icon. The caller's index is the only state that
 * outlives the frame.
 */
#include "ui/window/filter_button.h"

#include <imgui.h>

#include <algorithm>

#include "core/query/filter_preset.h"
#include "ui/i18n/tr.h"
#include "ui/text/bidi_widget_text.h"
#include "ui/widgets/drawn_icons.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/menu_entries.h"

namespace nv {

namespace {

constexpr float kListEntryHeight = 28.0f;
constexpr float kIconSide = 18.0f;
constexpr float kFilterListMinWidth = 170.0f;
constexpr float kIconCentreFromEdge = 16.0f;

// An index outside the presets gets the label of preset 0 instead of reading past the table.
std::string_view preset_label(std::uint64_t index) {
  return index < kFilterPresets.size() ? kFilterPresets[index].label : kFilterPresets[0].label;
}

}  // namespace

std::string filter_hover_text(std::uint64_t filter_index) {
  return tr_format("Filter: {filter}", {{"filter", std::string(tr(preset_label(filter_index)))}});
}

void filter_popup_list(std::uint64_t& filter_index) {
  // Entries at least 28 tall: menu entries are as tall as a frame, less 2.
  const float pad_y = std::max(ImGui::GetStyle().FramePadding.y, (kListEntryHeight + 2.0f - ImGui::GetFontSize()) / 2.0f);
  // With a font 14 high the padding is (28 + 2 - 14) / 2 = 8, so a frame is 14 + 16 = 30 and an
  // entry 28.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, pad_y));
  for (std::uint64_t index : kFilterDisplayOrder) {
    if (menu_choice_entry(index == filter_index, kFilterPresets[index].label).clicked) {
      filter_index = index;
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::PopStyleVar();
}

FilterButtonResponse filter_button(std::uint64_t& filter_index) {
  FilterButtonResponse out;
  const std::uint64_t before = filter_index;
  const WidgetText space = bidi_widget_text(make_widget_text("   "), kNoWrap);
  ImGui::SetNextItemWidth(kFilterButtonWidth);
  // The list shows every kind without scrolling and is wider than the button.
  ImGui::SetNextWindowSizeConstraints(ImVec2(kFilterListMinWidth, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  // The button's own box, known before it is added: once the list is open,
  // the last item is the list's.
  out.item.min = ImGui::GetCursorScreenPos();
  out.item.max = ImVec2(out.item.min.x + kFilterButtonWidth, out.item.min.y + ImGui::GetFrameHeight());
  const bool open = drop_down_for_id("filter", space.text);
  if (!open) out.item.hovered = ImGui::IsItemHovered();
  if (open) {
    filter_popup_list(filter_index);
    ImGui::EndCombo();
  }
  if (out.item.hovered && !open) show_hover_text(filter_hover_text(filter_index));
  const float cx = out.item.min.x + kIconCentreFromEdge;
  const float cy = (out.item.min.y + out.item.max.y) / 2.0f;
  // Clamped before narrowing: 4294967296 would otherwise become 0 as a 32-bit unsigned and select
  // the icon of preset 0.
  paint_icon(ImGui::GetWindowDrawList(), filter_icon_kind(static_cast<unsigned>(std::min<std::uint64_t>(filter_index, 255))),
             ImVec2(cx - kIconSide / 2, cy - kIconSide / 2), ImVec2(cx + kIconSide / 2, cy + kIconSide / 2),
             ImGui::GetColorU32(ImGuiCol_Text));
  // Picking the kind that is already active leaves this false.
  out.changed = filter_index != before;
  return out;
}

}  // namespace nv
