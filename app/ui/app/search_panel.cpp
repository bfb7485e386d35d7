// The "search" panel: a plain search box that runs the search as the user
// types. The search row with its recent-searches list and filter button takes
// its place later.
#include <imgui.h>
#include <imgui_stdlib.h>

#include "ui/app/main_app.h"
#include "ui/app/panels.h"
#include "ui/app/recent_searches.h"
#include "ui/app/request_search.h"
#include "ui/app/timers.h"

namespace nv {

void search_panel(MainApp& app, AppHost& host) {
  SearchState& s = app.search;
  ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
  if (s.focus_search_box) {
    ImGui::SetKeyboardFocusHere();
    s.focus_search_box = false;
  }
  if (ImGui::InputText("##search_box", &s.search_text)) {
    s.search_edited = true;
    s.last_search_edit = host.now();
    host.request_repaint_after(kHistoryPause);
    s.recent_highlight.reset();
    app.results.current_row.reset();
    request_search(app, SearchRequestKind::query_changed);
  }
  if (ImGui::IsItemDeactivated() && s.search_edited) {
    if (s.recent_open) {
      s.save_on_close = true;
    } else {
      remember_current_search(app);
    }
  }
}

}  // namespace nv
