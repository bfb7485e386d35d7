#include "ui/panels/dialog_steps.h"

#include "core/values/date_value.h"
#include "ui/dialogs/advanced_search/advanced_search_window.h"
#include "ui/indexing/exclusion_updates.h"
#include "ui/state/main_app.h"
#include "ui/state/recent_searches.h"
#include "ui/window/about_window.h"

namespace nv {

void run_advanced_search_result(MainApp& app, AppHost& host, AdvancedSearchResult result) {
  SearchState& s = app.search;
  s.search_text = std::move(result.query);
  s.filter_index = result.filter;
  s.focus_search_box = true;
  search_text_edited(app, host);
}

void advanced_search_step(MainApp& app, AppHost& host) {
  if (!app.window.advanced_search.open && !app.window.advanced_search.browse) return;
  const AdvancedSearchContext context{local_today(), app.file_ops.chooser.get(), app.file_ops.parent_window,
                                      app.worker_repaint};
  AdvancedSearchFrame frame = show_advanced_search_window(app.window.advanced_search, context);
  if (frame.notice) app.window.notice = std::move(*frame.notice);
  if (frame.result) run_advanced_search_result(app, host, std::move(*frame.result));
}

// No setup window is drawn yet: nothing could close one, and while one counts
// as open the main window takes no keys. Its step closes at once what its
// entries marked open.

void setup_window_step(MainApp& app, AppHost&) { app.window.setup_dialog.reset(); }

void preferences_step(MainApp& app, AppHost&) {
  clear_history_on_request(app);
  // No Preferences window is drawn yet: nothing could close one, and while it
  // counts as open the main window takes no keys. A request closes at once.
  app.window.preferences.reset();
}

void exclusion_question_step(MainApp& app, AppHost& host) {
  if (!app.window.exclusion_confirm) return;
  const kit::MessageChoice choice = app.window.exclusion_confirm->box.show();
  if (choice.wants_frame) host.request_repaint();
  if (!choice.chosen()) return;
  ExclusionConfirm answered = std::move(*app.window.exclusion_confirm);
  app.window.exclusion_confirm.reset();
  confirm_exclusion(app, host, std::move(answered), choice.kind == static_cast<std::uint8_t>(kit::ButtonKind::Accept));
}

// A bulk file operation's question: Yes or No goes to the waiting worker.
void file_operation_question_step(MainApp& app, AppHost& host) {
  std::optional<FileOperationQuestion>& question = app.file_ops.question;
  if (!question) return;
  const kit::MessageChoice choice = question->box.show();
  if (choice.wants_frame) host.request_repaint();
  if (!choice.chosen()) return;
  question->answer->give(choice.kind == static_cast<std::uint8_t>(kit::ButtonKind::Accept));
  question.reset();
}

void preview_step(MainApp& app, AppHost&) {
  std::optional<PreviewWindow>& preview = app.window.preview_state;
  if (!preview) return;
  if (std::optional<std::string> error = show_preview_window(*preview)) app.window.notice = std::move(*error);
  if (!preview->open) preview.reset();
}

void about_windows_step(MainApp& app, AppHost&) {
  WindowState& w = app.window;
  about_window(w.about_open, w.licences_open, w.icon_texture ? w.icon_texture->id() : nullptr);
  licences_window(w.licences_open);
}

void open_first_run_setup(MainApp&) {}

void run_dialog_steps(MainApp& app, AppHost& host) {
  advanced_search_step(app, host);
  setup_window_step(app, host);
  preferences_step(app, host);
  exclusion_question_step(app, host);
  file_operation_question_step(app, host);
  preview_step(app, host);
  about_windows_step(app, host);
}

}  // namespace nv
