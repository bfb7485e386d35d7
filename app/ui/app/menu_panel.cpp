// The "menu" panel: the menu bar's place. The menus themselves come later;
// until then the band holds its height so the layout does not move when they
// arrive.
#include <imgui.h>

#include "ui/app/main_app.h"
#include "ui/app/panels.h"

namespace nv {

void menu_panel(MainApp&, AppHost&) { ImGui::Dummy(ImVec2(1.0f, ImGui::GetFrameHeight())); }

}  // namespace nv
