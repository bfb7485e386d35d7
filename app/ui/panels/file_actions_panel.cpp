// The "file_actions" panel: the toolbar, then the message row, the
// default-exclusions banner and the "Excluded ..." row when each has something
// to show (indexing_controls.h).
#include "ui/panels/indexing_controls.h"
#include "ui/panels/panels.h"
#include "ui/state/main_app.h"
#include "ui/state/timers.h"

namespace nv {

void file_actions_panel(MainApp& app, AppHost& host) {
  WindowState& w = app.window;
  indexing_controls(app, host);
  if (!w.dismissable_message.empty()) message_row(app.window);
  if (w.preset_banner) default_exclusions_notice(app, host);
  if (w.undo_offer && host.now() < w.undo_offer->deadline) {
    excluded_notice_undo(app, host);
    // The row disappears at its deadline: a frame then.
    host.request_repaint_after(kUndoRowRepaint);
  }
}

}  // namespace nv
