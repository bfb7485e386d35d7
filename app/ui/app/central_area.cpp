// The central area: the results. Until the results table arrives, a plain
// list of the visible rows (name and folder) drawn under the index's read
// lock taken without waiting; a busy index keeps the area empty for a frame
// and asks for another one.
#include <limits>

#include <imgui.h>

#include "core/index/entry_names.h"
#include "ui/app/main_app.h"
#include "ui/app/panels.h"
#include "ui/shell/theme.h"
#include "ui/text/bidi_widget_text.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/path_label.h"

namespace nv {

namespace {

constexpr auto kBusyIndexRepaint = std::chrono::milliseconds(32);

void draw_interim_results_list(MainApp& app, AppHost& host) {
  const std::vector<EntryId>& rows = *app.results.result_rows;
  if (app.results.scroll_to_row) {
    ImGui::SetScrollY(0.0f);
    app.results.scroll_to_row.reset();
  }
  auto index = app.jobs.shared_index->try_read();
  if (!index) {
    host.request_repaint_after(kBusyIndexRepaint);
    return;
  }
  const IndexStore& store = **index;
  const RowPalette palette = row_palette(app_dark_mode(app));
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(std::min<std::size_t>(rows.size(), 1u << 30)));
  const float name_width = ImGui::GetContentRegionAvail().x * 0.4f;
  while (clipper.Step()) {
    for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
      const EntryId id = rows[static_cast<std::size_t>(row)];
      if (id >= store.entry_total() || !store.record(id).live()) {
        ImGui::TextUnformatted("");
        continue;
      }
      WidgetText name = make_widget_text(std::string(entry_name(store, id)));
      name.policy = FormattingPolicy::kNameOrPath;
      show_text(bidi_widget_text(std::move(name), std::numeric_limits<float>::infinity()));
      const EntryId parent = store.record(id).parent;
      if (parent == kNoEntry) continue;
      ImGui::SameLine(name_width);
      show_text(fitted_path_text(entry_path(store, parent), palette.secondary_text.u32(),
                                 ImGui::GetContentRegionAvail().x));
    }
  }
}

}  // namespace

void draw_central_area(MainApp& app, AppHost& host) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 4));
  ImGui::BeginChild("results_horizontal", ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysUseWindowPadding);
  draw_interim_results_list(app, host);
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

}  // namespace nv
