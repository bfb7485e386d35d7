// The central area: the results table inside the horizontal scroll area
// "results_horizontal" (ui/actions/results_table_step.h).
#include <imgui.h>

#include "ui/actions/results_table_step.h"
#include "ui/panels/panels.h"

namespace nv {

void draw_central_area(MainApp& app, AppHost& host) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 4));
  // The table scrolls its own columns sideways and its rows up and down; the
  // area itself never scrolls.
  ImGui::BeginChild("results_horizontal", ImVec2(0, 0), false,
                    ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                        ImGuiWindowFlags_NoScrollWithMouse);
  show_results_table(app, host);
  ImGui::EndChild();
  ImGui::PopStyleVar();
}

}  // namespace nv
