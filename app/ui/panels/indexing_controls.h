#pragma once
// The "file_actions" panel under the search row: the toolbar (pause or resume
// indexing, stop the running scan, the count of selected rows, the four bulk
// actions on the selection, "Group identical files", a spinner while a file
// operation runs) and the notice rows under it: the message row with its
// Dismiss button, the banner that announces the default exclusions, and the
// timed "Excluded {what}" row with its Undo.
//
// `toolbar_state` is what the toolbar shows, as plain data; the drawing
// functions show it and apply its clicks. Pause, grouping and the banner's
// dismissal are settings and go through apply_settings; Stop acts on the
// running job only.
//
// GUI thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/state/app_host.h"
#include "ui/widgets/drawn_icons.h"

namespace nv {

struct MainApp;
struct AppJobs;
struct WindowState;

struct ToolbarButton {
  IconKind icon = IconKind::kPause;
  std::string label;   // hover text (translated)
  bool enabled = true;
  std::string reason;  // hover text while disabled (translated)
  bool operator==(const ToolbarButton&) const = default;
};

struct ToolbarState {
  ToolbarButton pause;                   // pause or resume
  bool stop_shown = false;               // only while an index job runs
  ToolbarButton stop;
  std::string selected;                  // "{count} selected"
  std::array<ToolbarButton, 4> bulk;     // export, copy to, move to, delete
  bool group_identical = false;
  bool spinner = false;                  // a bulk file operation runs
};

ToolbarState toolbar_state(const MainApp& app);

// Clicks of the toolbar.
void toggle_indexing_pause(MainApp& app, AppHost& host);
void stop_indexing(AppJobs& jobs, AppHost& host);
void toggle_group_identical(MainApp& app, AppHost& host);
// Bulk button n (0 export, 1 copy to, 2 move to, 3 delete): the command the
// menus start too.
void start_bulk_action(MainApp& app, AppHost& host, std::uint8_t n);
// Dismissing the default-exclusions banner: gone now and at the next start.
void dismiss_exclusions_banner(MainApp& app, AppHost& host);

// Drawing.
void indexing_controls(MainApp& app, AppHost& host);
void message_row(WindowState& window);
void default_exclusions_notice(MainApp& app, AppHost& host);
void excluded_notice_undo(MainApp& app, AppHost& host);

}  // namespace nv
