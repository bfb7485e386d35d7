#include "ui/window/about_window.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/translate.h"
#include "core/base/version.h"
#include "ui/i18n/tr.h"
#include "ui/widgets/floating_window.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/rows.h"
#include "ui/window/licence_table.h"

namespace nv {

namespace {

constexpr float kIconSide = 132.0f;
// Wide enough that the tagline reads on one line.
constexpr float kAboutMinWidth = 380.0f;

// A button whose label goes through the text layer.
bool text_button(const char* id, std::string_view label) {
  const WidgetText text = directional_rich_text(make_widget_text(std::string(label), TextStyle::kButton));
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const ImVec2 size(text.size().x + 2 * pad.x, std::max(text.size().y, ImGui::GetFontSize()) + 2 * pad.y);
  const bool clicked = ImGui::Button(id, size);
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  text.draw(ImGui::GetWindowDrawList(),
            ImVec2((min.x + max.x - text.size().x) / 2, (min.y + max.y - text.size().y) / 2));
  return clicked;
}

// The window's width, fixed for the run: wide enough for the tagline, at
// least kAboutMinWidth. Content aligned to the right edge (Arabic) takes the
// whole width it is given, so a window sized by its content would keep
// whatever width its first frame happened to measure.
float about_width(std::string_view tagline) {
  const float text = bidi_widget_text(make_widget_text(std::string(tagline)), kNoWrap).size().x;
  return std::max(kAboutMinWidth, std::ceil(text) + 2 * ImGui::GetStyle().WindowPadding.x);
}

void centre_on_first_use() {
  const ImGuiViewport* v = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(v->Pos.x + v->Size.x / 2, v->Pos.y + v->Size.y / 2), ImGuiCond_FirstUseEver,
                          ImVec2(0.5f, 0.5f));
}

// Cells of one table row, left to right in the order of the pieces.
void table_row(const std::vector<std::string_view>& cells) {
  ImGui::TableNextRow();
  for (std::string_view cell : cells) {
    ImGui::TableNextColumn();
    show_text(bidi_widget_text(make_widget_text(std::string(cell)), kNoWrap));
  }
}

// The striped grid "licence-table": the header row and one row per component.
void licence_table_view() {
  // The component lines, read anew from the built-in text every frame.
  std::vector<std::vector<std::string_view>> rows;
  TableLineWalk walk(licence_table_text());
  walk.skip_table_lines(2);  // the Markdown header and separator rows
  while (std::optional<std::string_view> line = walk.next_table_line()) rows.push_back(table_line_cells(*line));
  // A line with more pieces than the three columns still shows them all.
  std::size_t columns = 3;
  for (const auto& cells : rows) columns = std::max(columns, cells.size());

  constexpr ImGuiTableFlags kFlags =
      ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings;
  if (!ImGui::BeginTable("licence-table", static_cast<int>(columns), kFlags)) return;
  ImGui::TableNextRow();
  for (std::string_view header : {tr_key("Component"), tr_key("Version"), tr_key("SPDX licence expression")}) {
    ImGui::TableNextColumn();
    strong_label(tr(header));
  }
  for (const auto& cells : rows) table_row(cells);
  ImGui::EndTable();
}

}  // namespace

void about_window(bool& about_open, bool& licences_open, void* icon) {
  if (!about_open) return;
  centre_on_first_use();
  const std::string_view tagline = tr("Search file and folder names on your drives.");
  const float width = about_width(tagline);
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, FLT_MAX));
  constexpr ImGuiWindowFlags kFlags =
      ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize |
      ImGuiWindowFlags_NoSavedSettings;
  if (begin_floating_window("about", tr("About Nelvo Find"), &about_open, kFlags)) {
    directional_scope("about_page", [&](DirectionalArea& scope) {
      if (icon != nullptr) scope.item([&] { ImGui::Image(icon, ImVec2(kIconSide, kIconSide)); });
      heading_label(tr(kDisplayName));
      bidi_label(std::string(kVersionText) + " \u00B7 " + std::string(tr("Beta")));
      small_label(tr_format("Machine version: {version}", {{"version", isolate_ltr(kMachineVersion)}}));
      bidi_label(tagline);
    });
    ImGui::Separator();
    directional_row("about_buttons", [&](DirectionalArea& row) {
      if (row.item([&] { return text_button("##licences", tr("Open-source licences")); })) licences_open = true;
    });
  }
  end_floating_window();
}

void licences_window(bool& licences_open) {
  if (!licences_open) return;
  centre_on_first_use();
  ImGui::SetNextWindowSize(ImVec2(650, 440), ImGuiCond_FirstUseEver);
  if (begin_floating_window("licences", tr("Open-source licences"), &licences_open,
                            ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    directional_scope("licence_header", [](DirectionalArea&) {
      bidi_label(tr(""));
      bidi_label(tr("Dependency licences declared by their packages (name, version, SPDX):"));
    });
    // Only the table scrolls; the two lines above it stay.
    if (ImGui::BeginChild("licence_scroll", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar))
      licence_table_view();
    ImGui::EndChild();
  }
  end_floating_window();
}

}  // namespace nv
