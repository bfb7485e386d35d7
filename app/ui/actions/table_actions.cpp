/*
 * Turns a drag or a double click on the table into work on the selected entries. A drag passes
 * through a chain of checks, from selected rows to entry ids to targets read from the index, and
 * the worker starts only if every selected row survives. The result channel kept in the
 * application object marks a preparation as running, which blocks a second one and tells later
 * clicks to raise the cancel flag.
 */
#include "ui/actions/table_actions.h"

#include <vector>

#include "core/actions/action_target.h"
#include "core/actions/drag_paths.h"
#include "core/base/translate.h"
#include "ui/actions/result_actions.h"
#include "ui/i18n/tr.h"
#include "ui/state/main_app.h"
#include "ui/table/table_frame.h"
#include "ui/window/drag_out_rule.h"

namespace nv {

namespace {

// Translates here, so callers pass the untranslated key.
void notice(WindowState& window, std::string_view untranslated) { window.notice = std::string(tr(untranslated)); }

}  // namespace

void start_drag_out(MainApp& app) {
  ResultsState& r = app.results;
  if (!results_current(app.search) || app.channels.drag_prepare_result != nullptr || r.selection.empty()) return;

  const RowsView rows(r.result_rows, r.member_rows, r.group_info.get());
  if (std::optional<std::string_view> refused =
          drag_out_refusal(r.selection.count(), selection_has_group_header(rows, r.selection))) {
    notice(app.window, *refused);
    return;
  }

  const std::string_view vanished = tr_key("Nothing to open: the selected item is no longer in the index");
  std::vector<EntryId> ids;
  r.selection.for_each_row(rows.count(), [&](RowIndex row) {
    ids.push_back(rows.entry(row));
    return true;
  });
  // With rows 2, 3 and 4 selected and only 4 rows left, ids holds two entries against a count of
  // 3, and the whole drag is refused.
  if (ids.size() != r.selection.count()) {  // rows past the end: the result got shorter
    notice(app.window, vanished);
    return;
  }

  std::optional<std::vector<ActionTarget>> targets = read_selected_items(app.jobs.shared_index, ids);
  if (!targets) {
    notice(app.window, tr_key("The index is busy; try again in a moment"));
    return;
  }
  // Fewer targets than ids means some entries are gone; a partial drag is not started.
  if (targets->empty() || targets->size() != ids.size()) {
    notice(app.window, vanished);
    return;
  }

  const EventSender events = app.channels.event_sender;
  ActionContext context;
  // The callback holds its own copy of the sender, not a reference to app.
  context.notice = [events](std::string text) { events.notice(std::move(text)); };
  Result<std::shared_ptr<DragResultChannel>> started =
      start_drag_worker(std::move(*targets), std::move(context), app.worker_repaint);
  if (!started) {
    app.window.notice = tr_format("Could not start drag: {error}", {{"error", started.error().message()}});
    return;
  }
  app.channels.drag_prepare_result = std::move(*started);
  // Clears a cancel left from an earlier drag, which would otherwise count against this one.
  r.drag_cancel_requested = false;
  notice(app.window, tr_key("Preparing selected files for drag…"));
}

void open_double_clicked_row(MainApp& app, AppHost& host, RowIndex row) {
  ResultsState& r = app.results;
  if (app.channels.drag_prepare_result != nullptr) r.drag_cancel_requested = true;
  const RowIndex row_count = r.result_rows != nullptr ? r.result_rows->size() : 0;
  // A row past the end leaves the selection, anchor and current row unchanged.
  if (row < row_count) {
    r.selection.clear();
    add_selection_range(r.selection, row, row + 1);
    r.anchor_row = row;
    r.current_row = row;
  }
  open_on_enter(app, host);
}

}  // namespace nv
