/*
 * Runs one frame of the program as the ordered steps of kFrameSteps, which share their state
 * through MainApp. Worker answers are taken in first so that the later steps of the same frame see
 * them, and the screenshot step comes after everything is drawn. Waiting steps do not block: they
 * poll and ask the host for another frame after a delay.
 */
#include "ui/app/frame_update.h"

#include <imgui.h>

#include "core/base/version.h"
#include "kit/input/frame_input.h"
#include "ui/actions/apply_command.h"
#include "ui/actions/keyboard.h"
#include "ui/app/worker_events.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/exit_save.h"
#include "ui/panels/dialog_steps.h"
#include "ui/panels/panels.h"
#include "ui/panels/search_row.h"
#include "ui/shell/dialog_chords.h"
#include "ui/state/main_app.h"
#include "ui/state/timers.h"
#include "ui/window/input_queries.h"

namespace nv {

void update(MainApp& app, AppHost& host) {
  for (FrameStep step : kFrameSteps) step(app, host);
}

void worker_events_step(MainApp& app, AppHost& host) { handle_worker_events(app, host); }

void wait_for_drag_step(MainApp& app, AppHost& host) {
  ResultsState& r = app.results;
  if (!app.channels.drag_prepare_result) return;
  // Cancelling only raises a flag. The channel is still polled until the worker answers, and that
  // answer is then dropped in favour of the notice.
  if (drag_wait_cancelled(host.close_requested())) r.drag_cancel_requested = true;
  std::optional<DragResult> answer = app.channels.drag_prepare_result->try_recv();
  if (!answer) {
    if (app.channels.drag_prepare_result->closed()) {
      app.channels.drag_prepare_result.reset();
      app.window.notice = std::string(tr("Drag preparation stopped"));
    } else {
      host.request_repaint_after(kDragRepaint);
    }
    return;
  }
  // An answer is used once: with the channel cleared, later frames leave this step at its first
  // test.
  app.channels.drag_prepare_result.reset();
  if (r.drag_cancel_requested) {
    app.window.notice = std::string(tr("Drag cancelled"));
  } else if (!answer->has_value()) {
    app.window.notice = answer->error();
  } else {
    app.window.notice = native_drag_out(**answer);
  }
}

void splash_drop_step(MainApp& app, AppHost& host) {
  if (!app.window.splash) return;
  // Stays empty when there is no index yet or its lock cannot be had at once, so the frame never
  // waits for a writer.
  std::optional<std::uint64_t> slots;
  if (app.jobs.shared_index) {
    if (auto r = app.jobs.shared_index->try_read()) slots = (**r).entry_total();
  }
  const bool ready = splash_index_ready(loader_answered(app.channels), app.jobs.index_job.has_value(), slots);
  // This calls the overload that takes the readiness and the two times, not this function again.
  // It answers either "drop now" or a delay until the next look.
  const TimerStep step = splash_drop_step(ready, app.window.splash_started, host.now());
  if (step.fire) {
    app.window.splash.reset();
  } else if (step.repaint_after) {
    host.request_repaint_after(*step.repaint_after);
  }
}

void keyboard_step(MainApp& app, AppHost& host) {
  const DialogChords chords = take_dialog_chords();
  const CommandRunner run = [&](const Command& command) {
    // A key press goes through the availability test first, so a command that is disabled at the
    // moment does nothing.
    if (command_availability(app, command, CommandSource::keyboard).enabled) apply_command(app, host, command);
  };
  if (ImGui::GetCurrentContext() == nullptr) {
    // Without a window there are no keys, but the chords still count.
    kit::FrameInput none;
    handle_keyboard(app, none, KeyFocus{}, chords, run);
    return;
  }
  const KeyFocus focus{.search_box = search_box_has_focus(), .any_widget = any_widget_has_focus()};
  const KeyboardOutcome out = handle_keyboard(app, kit::frame_input(), focus, chords, run);
  if (out.release_search_box_focus) release_search_box_focus();
}

void pending_repaint_step(MainApp& app, AppHost& host) {
  if (search_pending(app.search) || app.jobs.save_running->load() || app.channels.live_status) {
    host.request_repaint_after(kSearchRepaint);
  }
}

void close_request_step(MainApp& app, AppHost& host) { handle_close_request(app, host); }

std::string window_title(std::string_view search_text) {
  if (search_text.empty()) return std::string(kDisplayName);
  return std::string(search_text) + " - " + kDisplayName;
}

void window_title_step(MainApp& app, AppHost& host) {
  std::string title = window_title(app.search.search_text);
  // The last title sent is remembered, so the host is called only when the text changes and not on
  // every frame.
  if (title == app.window.sent_title) return;
  host.set_title(title);
  app.window.sent_title = std::move(title);
}

void panels_step(MainApp& app, AppHost& host) { draw_panels(app, host); }

void dialogs_step(MainApp& app, AppHost& host) { run_dialog_steps(app, host); }

void splash_step(MainApp& app, AppHost&) {
  if (app.window.splash && !app.window.splash->show()) app.window.splash.reset();
}

void screen_samples_step(MainApp& app, AppHost&) {
  if (app.window.samples) draw_screen_samples(*app.window.samples);
}

void screenshot_step(MainApp& app, AppHost& host) {
  if (app.window.screenshot) host.screenshot_frame(*app.window.screenshot);
}

}  // namespace nv
