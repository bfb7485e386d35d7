/*
 * Opens, previews, copies and processes the selected results without holding up the GUI thread.
 * The entry points check the selection and the state of the search, copy what the work needs into
 * a request, and start a worker that gets no reference to MainApp. Opening and single-file actions
 * run on detached threads, while copying text and file operations use the window's own workers.
 * Results, notices and questions come back through the event sender. A file operation also holds a
 * shared busy flag, which keeps a second one from starting.
 */
#include "ui/actions/result_actions.h"

#include <system_error>
#include <thread>

#include "core/actions/extract_member.h"
#include "core/base/translate.h"
#include "core/jobs/file_operation_job.h"
#include "ui/i18n/language.h"
#include "ui/actions/results_table_step.h"
#include "ui/i18n/tr.h"
#include "ui/state/main_app.h"
#include "ui/state/recent_searches.h"
#include "ui/table/selection_walk.h"
#include "ui/table/table_frame.h"

namespace nv {
namespace {

// These are kept as keys and pass through tr only when shown, so the text is in the language
// chosen at that moment.
const char* const kIndexBusy = tr_key("The index is busy; try again in a moment");
const char* const kNothingToOpen = tr_key("Nothing to open: the selected item is no longer in the index");
const char* const kNoWorker = tr_key("Could not start a background task; try again in a moment");

const std::vector<EntryId>& rows_of(const ResultsState& results) {
  // The function returns a reference, so the empty list has to outlive the call; it stands in
  // while there are no result rows.
  static const std::vector<EntryId> kNone;
  return results.result_rows ? *results.result_rows : kNone;
}

// Open workers may wait on xdg-open or a download for as long as these take,
// so they are not joined with the window's workers: nothing keeps the window
// from closing while a program it started still runs.
bool start_detached(std::function<void()> body) {
  try {
    // A detached thread can outlast the caller, so the body must own all it uses. The callers here
    // move a whole request into it.
    std::thread(std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    // std::thread throws system_error when no thread can be started; callers get false and show a
    // notice instead.
    return false;
  }
}

ActionContext action_context(const AppChannels& channels) {
  ActionContext context;
  // The sender is captured by value, so the callback does not depend on the AppChannels object
  // when a worker calls it later.
  context.notice = [events = channels.event_sender](std::string text) { events.notice(std::move(text)); };
  return context;
}

// A notice that shows when the next frame drains the channel, after what
// workers sent before it.
void send_notice(const AppChannels& channels, const char* text) { channels.event_sender.notice(std::string(tr(text))); }

// The label, size and time a preview of a member shows; nullopt when the
// preview must not start: the index cannot be read now (the notice says so)
// or the entry went away meanwhile (nothing to say).
struct MemberPreview {
  std::optional<std::string> label;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
};
std::optional<MemberPreview> member_preview(MainApp& app, EntryId id, const ArchiveTarget& member) {
  // Only a try: the GUI thread does not wait while the index is being written. Label, size and
  // time are copied out before the lock ends.
  auto lock = app.jobs.shared_index->try_read();
  if (!lock) {
    app.window.notice = std::string(tr(kIndexBusy));
    return std::nullopt;
  }
  // Valid ids run from 0 to entry_total minus 1, and the index may have changed since the row was
  // shown.
  if (id >= (**lock).entry_total()) return std::nullopt;
  const EntryRecord& record = (**lock).record(id);
  return MemberPreview{archive_inner_path_label(member.archive_path, member.members), std::uint64_t{record.size},
                       std::int64_t{record.mtime}};
}

}  // namespace

bool results_current(const SearchState& s) {
  return results_are_current(s.content_query, s.generation_sent, s.generation_shown, s.background_generation);
}

std::vector<EntryId> open_request_ids(const ResultsState& r) {
  const std::vector<EntryId>& rows = rows_of(r);
  std::vector<EntryId> ids;
  if (r.selection.empty()) {
    // With nothing selected the current row stands in, provided it still exists; otherwise the
    // list comes back empty.
    if (r.current_row && *r.current_row < rows.size()) ids.push_back(rows[*r.current_row]);
    return ids;
  }
  // The first rows of the selection, then those past the end dropped.
  std::size_t taken = 0;
  // Rows past the end use up the limit too. With 5 rows and a selected range from 3 to 8, rows 3
  // and 4 are added while 5, 6 and 7 are only counted, provided the limit allows that many.
  for (const RowRange& range : r.selection.ranges()) {
    for (RowIndex row = range.start; row < range.end && taken < kMaxOpenItems; ++row, ++taken)
      if (row < rows.size()) ids.push_back(rows[row]);
    if (taken == kMaxOpenItems) break;
  }
  return ids;
}

void open_selected_items(MainApp& app, AppHost&, OpenTarget target) {
  const std::vector<EntryId> ids = open_request_ids(app.results);
  std::optional<std::vector<ActionTarget>> targets = read_selected_items(app.jobs.shared_index, ids);
  // No value means the index could not be read now, and an empty list means that none of the
  // entries is left; the two get different notices.
  if (!targets) return send_notice(app.channels, kIndexBusy);
  if (targets->empty()) return send_notice(app.channels, kNothingToOpen);
  OpenRequest request{std::move(*targets), target == OpenTarget::containing_folders, action_context(app.channels)};
  // The lambda is mutable so that the request can be moved on into the worker function. It is
  // passed as a std::function, which requires all that the request holds to be copyable.
  if (!start_detached([request = std::move(request)]() mutable { open_items_thread(std::move(request)); }))
    app.window.notice = std::string(tr(kNoWorker));
}

void open_on_enter(MainApp& app, AppHost& host) {
  // The search is remembered even when the check below stops the opening.
  remember_current_search(app);
  // A content search still running: the rows on screen may not answer it.
  if (!results_current(app.search)) return;
  open_selected_items(app, host, OpenTarget::items);
}

void open_selected_path(MainApp& app, AppHost& host) {
  // A selection that needs a choice of location stops here, before the search is remembered.
  if (require_location_choice(group_rows_fields(app.results), app.window.notice)) return;
  remember_current_search(app);
  open_selected_items(app, host, OpenTarget::containing_folders);
}

void run_single_file_action(MainApp& app, AppHost&, SingleFileAction action) {
  const std::vector<EntryId>& rows = rows_of(app.results);
  // Single-file actions follow the current row and not the selection, so a current row that is
  // missing or past the end ends them silently.
  if (!app.results.current_row || *app.results.current_row >= rows.size()) return;
  const EntryId id = rows[*app.results.current_row];
  if (require_location_choice(group_rows_fields(app.results), app.window.notice)) return;
  remember_current_search(app);

  bool busy = false;
  if (auto lock = app.jobs.shared_index->try_read()) {
    // An id past the end is not treated as a folder; it goes on to read_selected_items, whose
    // empty result gives the notice.
    if (id < (**lock).entry_total() && (**lock).record(id).folder()) {
      // The read lock is given up before the notice is sent, so it is not held during the send.
      lock.reset();
      app.channels.event_sender.notice(std::string(tr("Choose a file for this action")));
      return;
    }
  } else {
    // Without the lock the folder test was not made. The flag stops the action even if the read
    // below succeeds, since otherwise a folder could pass as a file.
    busy = true;
  }
  std::optional<std::vector<ActionTarget>> targets = read_selected_items(app.jobs.shared_index, std::span(&id, 1));
  if (!targets || busy) return send_notice(app.channels, kIndexBusy);
  if (targets->empty()) return send_notice(app.channels, kNothingToOpen);

  SingleActionRequest request;
  request.target = std::move(targets->front());
  request.action = action;
  // The pointer leads into request.target, so it is taken after the target has been moved in and
  // used before the request itself is moved to the worker.
  if (auto* member = std::get_if<ArchiveTarget>(&request.target); member && action == SingleFileAction::preview) {
    std::optional<MemberPreview> shown = member_preview(app, id, *member);
    // No second notice is needed: member_preview has set one if the index was busy, and a vanished
    // entry is passed over in silence.
    if (!shown) return;
    request.preview_label = std::move(shown->label);
    request.preview_size = shown->size;
    request.preview_mtime = shown->mtime;
  }
  request.context = action_context(app.channels);
  request.open_preview = [events = app.channels.event_sender](PreviewOpen p) {
    // A label is set only for the preview of an archive member. Then size and time travel with the
    // path; otherwise the path alone is sent.
    if (p.label)
      events.send(OpenPreviewAsEvent{std::move(p.path), std::move(*p.label), p.size, p.mtime});
    else
      events.send(OpenPreviewEvent{std::move(p.path)});
  };
  request.repaint = app.worker_repaint;
  if (!start_detached([request = std::move(request)]() mutable { single_file_action_thread(std::move(request)); }))
    app.window.notice = std::string(tr(kNoWorker));
}

void copy_selection_text(MainApp& app, AppHost&, CopyText what) {
  const ResultsState& r = app.results;
  // The ranges are copied because the user can change the selection while the worker is still
  // walking it.
  auto ranges = std::vector<RowRange>(r.selection.ranges().begin(), r.selection.ranges().end());
  const bool started = app.threads.start([index = app.jobs.shared_index, rows = r.result_rows,
                                          member_rows = r.member_rows, groups = r.group_info,
                                          ranges = std::move(ranges), events = app.channels.event_sender, what] {
    SelectionTextBuilder text(what);
    if (index && rows) {
      // One state of the index for the whole text; writers wait meanwhile.
      auto lock = index->read();
      walk_selected_entries(*lock, *rows, member_rows, groups.get(), ranges,
                            [&](EntryId id) { text.add(*lock, id); });
    }
    // The event is sent even when there was no index or no rows, and the text then has no entries.
    events.send(CopyTextEvent{text.take()});
  });
  if (!started) app.window.notice = std::string(tr(kNoWorker));
}

void start_file_operation(MainApp& app, AppHost&, BulkAction action) {
  ResultsState& r = app.results;
  std::shared_ptr<std::atomic<bool>> busy = app.jobs.file_op_running;
  // An empty selection, results that are not current, or an operation already running ends the
  // call without a notice.
  if (r.selection.empty() || !results_current(app.search) || busy->load()) return;
  if (require_location_choice(group_rows_fields(app.results), app.window.notice)) return;
  remember_current_search(app);

  FileOperationRequest request;
  // The cast relies on BulkAction and FileOperation giving the same number to the same action, so
  // the two enums must change together.
  request.operation = static_cast<FileOperation>(action);
  request.index = app.jobs.shared_index;
  request.shared = app.jobs.live_worker;
  auto ranges = std::vector<RowRange>(r.selection.ranges().begin(), r.selection.ranges().end());
  std::uint64_t count = 0;
  // Range ends are exclusive: ranges 2 to 5 and 8 to 9 give 3 + 1 = 4 selected rows.
  for (const RowRange& range : ranges) count += range.end - range.start;
  // The walk gets its own copies of the ranges and row handles, so it covers the selection as it
  // was when the operation was started.
  request.walk_selection = [rows = r.result_rows, member_rows = r.member_rows, groups = r.group_info,
                            ranges = std::move(ranges)](const IndexStore& store,
                                                        const std::function<void(EntryId)>& use) {
    if (rows) walk_selected_entries(store, *rows, member_rows, groups.get(), ranges, use);
  };
  request.chooser = app.file_ops.chooser;
  request.parent_window = app.file_ops.parent_window;
  // This returns at once with an answer still open. The same shared answer travels in the event,
  // and whoever handles the question gives it later.
  request.ask = [events = app.channels.event_sender](const std::string& title, const std::string& text) {
    SharedAnswer<bool> answer = make_shared_answer<bool>();
    // A window that is gone cannot ask: the answer is No.
    if (!events.send(FileQuestionEvent{title, text, answer})) answer->give(false);
    return answer;
  };
  request.busy = busy;
  request.stop = app.file_ops.stop;
  request.report = [events = app.channels.event_sender](std::string message) {
    events.send(ReportEvent{std::move(message)});
  };
  request.repaint = app.worker_repaint;

  // The flag is set before the worker starts. The worker shares it, and setting it afterwards
  // could overwrite what a quick worker had already stored.
  busy->store(true);
  const std::string label = std::string(tr(bulk_action_label(action)));
  const std::string selected =
      tr_format("{action} | {count} selected", {{"action", label}, {"count", std::to_string(count)}});
  app.window.notice = selected;
  app.window.dismissable_message = selected;
  if (!app.threads.start([request = std::move(request)]() mutable { file_operation_thread(std::move(request)); })) {
    // No worker exists to clear the flag, and leaving it set would make the check at the top
    // refuse every later operation.
    busy->store(false);
    app.window.notice = std::string(tr(kNoWorker));
  }
}

void ask_file_operation_question(MainApp& app, std::string title, std::string text, SharedAnswer<bool> answer) {
  // One operation runs at a time; an older question (none should be left) is declined.
  if (app.file_ops.question) app.file_ops.question->answer->give(false);
  kit::MessageBox box(kit::MessageIcon::Warning, title, std::move(text),
                      {kit::MessageButton{std::string(tr("Yes")), kit::ButtonKind::Accept},
                       kit::MessageButton{std::string(tr("No")), kit::ButtonKind::Cancel}});
  // Enter answers No, as Escape does: sending files to the trash is never the quick answer.
  box.default_button = 1;
  box.left_to_right = !ui_is_right_to_left();
  app.file_ops.question = FileOperationQuestion{std::move(box), std::move(answer)};
}

void open_preview_window(MainApp& app, std::string path, std::string name,
                         std::optional<PreviewFileFacts> item_facts) {
  // The function that starts threads refers to app by reference, so the preview must not outlive
  // app; it is stored in app's own window state below.
  PreviewWindow next = open_preview(std::move(path), std::move(name), item_facts, app.worker_repaint,
                                    [&app](std::function<void()> body) { return app.threads.start(std::move(body)); });
  next.report = [sender = app.channels.event_sender](std::string text) { sender.notice(std::move(text)); };
  std::optional<PreviewWindow>& slot = app.window.preview_state;
  // The new preview takes over the open window, so it neither moves nor
  // flickers; the old picture goes first, in that window's context.
  if (slot && slot->window) {
    slot->texture.reset();
    next.window = std::move(slot->window);
  }
  // This assignment replaces the old preview state, so the window has to be moved out of it first,
  // or it would be lost along with that state.
  slot = std::move(next);
}

}  // namespace nv
