#include "ui/panels/dialog_steps.h"

#include "core/scan/mounts.h"
#include "core/settings/index_key.h"
#include "core/values/date_value.h"
#include "ui/dialogs/advanced_search/advanced_search_window.h"
#include "ui/dialogs/setup/setup_window.h"
#include "ui/dialogs/preferences/preferences_window.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/apply_settings.h"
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

void setup_window_step(MainApp& app, AppHost& host) {
  if (!app.window.setup_dialog) return;
  const BrowseHost browse{app.file_ops.chooser.get(), app.file_ops.parent_window, app.worker_repaint};
  const ServerListDrawContext servers{app.file_ops.chooser.get(), app.file_ops.parent_window, app.worker_repaint, {},
                                      {}};
  SetupResult result = show_setup_window(*app.window.setup_dialog, browse, servers);
  apply_setup_result(app, host, std::move(result));
}

void apply_setup_result(MainApp& app, AppHost& host, SetupResult result) {
  if (result.kind == SetupResult::Kind::still_open || !app.window.setup_dialog) return;
  IndexChoice choice = std::move(*app.window.setup_dialog);
  app.window.setup_dialog.reset();
  if (result.kind == SetupResult::Kind::cancelled) return;  // the secrets typed in it go with it

  // Only the fields this window edits go over the settings in force: what
  // changed elsewhere while it was open (an exclusion from the results, pause)
  // stays.
  Settings next = rebase_index_choice(result.settings, app.settings);
  if (store_pending_secrets(choice.pending_secrets, next.servers)) app.window.notice = no_credential_store_notice();
  // The start that fell due while the first run waited is this choice's: a
  // new index key indexes by itself, the same key needs the start put back.
  if (choice.first_run) app.window.index_requested = false;
  const bool same_key = index_key_text(next) == index_key_text(app.settings);
  apply_settings(app, std::move(next), host);
  if (choice.first_run && same_key) app.window.index_requested = true;
}

void act_on_preferences_result(MainApp& app, AppHost& host, PreferencesResult result) {
  if (!app.window.preferences) return;
  PreferencesState& state = *app.window.preferences;
  PreferencesOutcome outcome = preferences_outcome(result, state, app.settings);
  if (outcome.apply && store_pending_secrets(state.indexes.pending_secrets, outcome.apply->servers)) {
    app.window.notice = no_credential_store_notice();
  }
  if (outcome.close) {
    state.indexes.pending_secrets.clear();
    app.window.preferences.reset();
  }
  if (!outcome.apply) return;
  apply_settings(app, std::move(*outcome.apply), host);
  // The window goes on from what is in force now, so its next Apply compares
  // with that.
  if (app.window.preferences) {
    app.window.preferences->base = clone_settings(app.settings);
    app.window.preferences->edited = clone_settings(app.settings);
  }
}

// The Preferences window, then what its result asks for: a confirmed "Clear
// history" at once whatever the result; Apply and OK store the secrets of
// saved servers, then apply the copy rebased onto the settings in force (OK
// closes first); Cancel and the close button drop the state with its pending
// secrets and chooser.
void preferences_step(MainApp& app, AppHost& host) {
  if (!app.window.preferences) return;
  const PreferencesWindowContext context{
      BrowseHost{app.file_ops.chooser.get(), app.file_ops.parent_window, app.worker_repaint}, app.window.mount_list,
      {}};
  PreferencesState& state = *app.window.preferences;
  const PreferencesResult result = show_preferences_window(state, context);
  // The Add/Edit server form of the Indexes page floats after the window, so
  // that its Save edits the window's copy.
  draw_indexes_server_form(state.indexes, state.edited, PageContext{context.host, state.browse, context.local_drives});
  clear_history_on_request(app);
  act_on_preferences_result(app, host, result);
}

namespace {

// Draws a question box for this frame; once a button is chosen, whether it
// was the accepting one.
std::optional<bool> question_answer(kit::MessageBox& box, AppHost& host) {
  const kit::MessageChoice choice = box.show();
  if (choice.wants_frame) host.request_repaint();
  if (!choice.chosen()) return std::nullopt;
  return choice.kind == static_cast<std::uint8_t>(kit::ButtonKind::Accept);
}

}  // namespace

void exclusion_question_step(MainApp& app, AppHost& host) {
  if (!app.window.exclusion_confirm) return;
  const std::optional<bool> accepted = question_answer(app.window.exclusion_confirm->box, host);
  if (!accepted) return;
  ExclusionConfirm answered = std::move(*app.window.exclusion_confirm);
  app.window.exclusion_confirm.reset();
  confirm_exclusion(app, host, std::move(answered), *accepted);
}

// A bulk file operation's question: Yes or No goes to the waiting worker.
void file_operation_question_step(MainApp& app, AppHost& host) {
  std::optional<FileOperationQuestion>& question = app.file_ops.question;
  if (!question) return;
  const std::optional<bool> accepted = question_answer(question->box, host);
  if (!accepted) return;
  question->answer->give(*accepted);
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

void open_first_run_setup(MainApp& app) {
  app.window.setup_dialog = index_choice_from_settings(app.settings, local_mount_points(), /*first_run=*/true);
  // Nothing starts until the choice is made: the status line says what the
  // window waits for instead of "Starting background workers...".
  app.window.notice = std::string(tr("Choose the places to search. You can change this later in Tools > What to Index."));
}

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
