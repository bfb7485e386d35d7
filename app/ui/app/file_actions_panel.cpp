// The "file_actions" panel: the message row of a finished file operation with
// its Dismiss button. The indexing controls, the default-exclusions banner and
// the undo row take their places here later.
#include <imgui.h>

#include "ui/app/main_app.h"
#include "ui/app/panels.h"
#include "ui/app/timers.h"
#include "ui/i18n/tr.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/rows.h"

namespace nv {

void file_actions_panel(MainApp& app, AppHost& host) {
  WindowState& w = app.window;
  if (w.dismissable_message.empty()) {
    ImGui::Dummy(ImVec2(1.0f, ImGui::GetFrameHeight()));
  } else {
    directional_row("message_row", [&](DirectionalArea& row) {
      const bool dismissed = row.item([&] { return ImGui::SmallButton("x##dismiss"); });
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(tr("Dismiss")).c_str());
      bidi_label(w.dismissable_message);
      if (dismissed) w.dismissable_message.clear();
    });
  }
  // The "Excluded ..." row disappears at its deadline: a frame then.
  if (w.undo_offer && host.now() < w.undo_offer->deadline) host.request_repaint_after(kUndoRowRepaint);
}

}  // namespace nv
