/*
 * Draws a framed list, an entry field and a row of buttons, and gathers one frame's input into a
 * single result. The list and the field both go through a helper that claims a box of fixed size,
 * either in the current directional area or at the cursor, so the same code works inside and
 * outside such an area. Selection and rows come from the caller each frame; a click is only
 * reported, and shows as selected once the caller passes it back.
 */
#include "ui/widgets/list_editor.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/path_label.h"
#include "ui/widgets/rows.h"
#include "ui/widgets/text_buttons.h"
#include "ui/widgets/text_field.h"

namespace nv {
namespace {

constexpr float kMargin = 4.0f;       // inside the frame, on every side
constexpr float kMinInnerHeight = 70.0f;

// The width the editor may take: its area's, or what is left of the window.
float offered_width() {
  DirectionalArea* area = current_directional_area();
  // At least 1, so the sizes derived from it stay positive even when no room is left.
  return std::max(1.0f, area != nullptr ? area->width() : ImGui::GetContentRegionAvail().x);
}

// Draws `content` as one item of `size` in the current area, or at the cursor.
template <class F>
void fixed_item(ImVec2 size, F&& content) {
  DirectionalArea* area = current_directional_area();
  // Must come before the cursor is read, because the area decides where the item starts.
  if (area != nullptr) area->begin_item(size, /*full_width=*/true);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  content(origin);
  // The content may have left the cursor anywhere. Going back and adding a Dummy makes the layout
  // advance by exactly `size`, whatever was drawn inside.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(size);
  if (area != nullptr) area->end_item();
}

// One row: a selectable as wide as the frame, its text fitted as a path and
// placed at the starting edge.
bool list_row(std::size_t index, const std::string& text, bool selected, ImVec2 at, float width, float height) {
  // The index tells rows apart, so two rows with equal texts do not share an id.
  ImGui::PushID(static_cast<int>(index));
  ImGui::SetCursorScreenPos(at);
  const bool clicked = ImGui::Selectable("##row", selected, 0, ImVec2(width, height));
  const bool hovered = ImGui::IsItemHovered();
  ImGui::PopID();
  const float pad = ImGui::GetStyle().FramePadding.x;
  const ImU32 color = ImGui::GetColorU32(ImGuiCol_Text);
  const WidgetText shown = fitted_path_text(text, color, std::max(10.0f, width - 2 * pad));
  const ImVec2 size = shown.size();
  // With width 200, padding 4 and a text 120 wide, the text starts 76 from the left in a
  // right-to-left interface and 4 otherwise.
  const float x = ui_is_right_to_left() ? at.x + width - pad - size.x : at.x + pad;
  shown.draw(ImGui::GetWindowDrawList(), ImVec2(x, at.y + (height - size.y) * 0.5f));
  if (hovered) path_tooltip(text, color);
  return clicked;
}

std::optional<std::size_t> list_frame(const ListEditorView& view) {
  const float width = offered_width();
  const float row_height = ImGui::GetTextLineHeight();
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // The empty list is handled apart because size() - 1 is unsigned and would wrap. Three rows of
  // 13 with spacing 4 need 47, which the minimum raises to 70, or 78 with both margins.
  const float rows_height =
      view.rows.empty() ? row_height : view.rows.size() * row_height + (view.rows.size() - 1) * spacing;
  const ImVec2 size(width, std::max(kMinInnerHeight, rows_height) + 2 * kMargin);
  std::optional<std::size_t> clicked;
  fixed_item(size, [&](ImVec2 origin) {
    ImDrawList* draw_list = ImGui::GetWindowDrawList();
    draw_list->AddRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), ImGui::GetColorU32(ImGuiCol_Border),
                       ImGui::GetStyle().FrameRounding);
    const float inner = std::max(1.0f, width - 2 * kMargin);
    ImVec2 at(origin.x + kMargin, origin.y + kMargin);
    if (view.rows.empty()) {
      // Laid out for the interface's direction: drawn as it is, Arabic would show unjoined.
      const WidgetText none =
          bidi_widget_text(make_widget_text(std::string(tr("(none)")), TextStyle::kWeak), kNoWrap);
      const float x = ui_is_right_to_left() ? at.x + inner - none.size().x : at.x;
      none.draw(draw_list, ImVec2(x, at.y));
      // Leaves only the lambda: the frame's space is still claimed, and no click is reported.
      return;
    }
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
      // An empty selection equals no index, so no row is then highlighted.
      if (list_row(i, view.rows[i], view.selection == i, at, inner, row_height)) clicked = i;
      at.y += row_height + spacing;
    }
  });
  return clicked;
}

}  // namespace

ListEditorInput list_editor(const char* id, const ListEditorView& view, std::string& entry) {
  ListEditorInput input;
  ImGui::PushID(id);
  input.clicked_row = list_frame(view);

  const std::string field_id = std::string(id) + "_new";
  TextFieldOptions options;
  options.width = offered_width();
  options.hint = view.hint;
  options.hint_is_path = true;
  options.leave_on_enter = true;
  bool entered = false;
  // The lambda runs before fixed_item returns, so `entered` is already set when the buttons below
  // read it.
  fixed_item(ImVec2(options.width, ImGui::GetFrameHeight()), [&](ImVec2) {
    entered = text_field(field_id.c_str(), entry, options).entered;
  });

  directional_wrapped_row("list_buttons", [&](DirectionalArea& row) {
    // The button stands left of || so that it is drawn even in the frame Enter was pressed; the
    // other way round, short-circuiting would skip it.
    input.add = row.item([&] { return text_button_if("##add", tr("Add"), true); }).clicked || entered;
    input.browse = row.item([&] {
      return text_button_if("##browse", tr("Browse folders..."), view.browse_enabled, view.browse_blocked);
    }).clicked;
    input.remove = row.item([&] {
      // Follows the selection passed in, so a row clicked in this frame enables the button only
      // after the caller has stored it.
      return text_button_if("##remove", tr("Remove"), view.selection.has_value(),
                            tr("Select an entry in the list first"));
    }).clicked;
  });
  if (!view.note.empty()) note_label(view.note);
  ImGui::PopID();
  return input;
}

}  // namespace nv
