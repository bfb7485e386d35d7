#pragma once
// `update`: the one per-frame method of the application object, as a fixed
// list of steps. It is the only place where the program's state changes on
// the GUI thread: it takes in what the workers sent, waits on a drag
// preparation, drops the splash when the index is ready, reads the keys, keeps
// frames coming while something is pending, handles the close request, sends
// the window title, draws the panels, the dialogs and the splash, and runs the
// screenshot mode.
//
// Frames are drawn only when something changes: input, a worker's repaint
// request, or a step that asks for a frame after a delay while it waits
// (ui/state/timers.h). An idle window draws a frame every 30 s.
//
// GUI thread only, inside a frame of the main window's toolkit context (the
// logic steps also run without one; tests call them one by one).

#include <string>
#include <string_view>

#include "ui/state/app_host.h"

namespace nv {

struct MainApp;

void update(MainApp& app, AppHost& host);

using FrameStep = void (*)(MainApp& app, AppHost& host);

// The steps of `update`, in order.
void worker_events_step(MainApp& app, AppHost& host);       // worker_events.h
void index_move_step(MainApp& app, AppHost& host);          // ui/indexing/apply_settings.h
void wait_for_drag_step(MainApp& app, AppHost& host);
void splash_drop_step(MainApp& app, AppHost& host);
void keyboard_step(MainApp& app, AppHost& host);            // ui/actions/keyboard.h
void pending_repaint_step(MainApp& app, AppHost& host);
void close_request_step(MainApp& app, AppHost& host);       // ui/indexing/exit_save.h
void window_title_step(MainApp& app, AppHost& host);
void panels_step(MainApp& app, AppHost& host);              // ui/panels/panels.h
void dialogs_step(MainApp& app, AppHost& host);             // ui/panels/dialog_steps.h
void splash_step(MainApp& app, AppHost& host);
void screen_samples_step(MainApp& app, AppHost& host);     // ui/state/screen_samples.h
void screenshot_step(MainApp& app, AppHost& host);

inline constexpr FrameStep kFrameSteps[] = {
    worker_events_step, index_move_step, wait_for_drag_step, splash_drop_step, keyboard_step,
    pending_repaint_step, close_request_step, window_title_step, panels_step,
    dialogs_step, splash_step, screen_samples_step, screenshot_step,
};

// The window title: the search text as typed, " - " and "Nelvo Find"; the
// name alone for an empty search text.
std::string window_title(std::string_view search_text);

}  // namespace nv
