/*
 * Installs a complete settings record and brings the running program in line with it.
 * settings_effects compares the old and new records without touching the application, and
 * apply_settings then carries out the result step by step, with the helpers above it for saving,
 * pausing and the index consequences. Running index jobs are told to stop through flags, and
 * requests that must wait are left in app.window. A failed index move comes back through
 * index_move_step, which applies the old folder by the same path with moving switched off.
 */
#include "ui/indexing/apply_settings.h"

#include <algorithm>

#include <imgui.h>

#include "core/remote/server_credentials.h"
#include "core/scan/mounts.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/change_check_start.h"
#include "ui/indexing/exclusion_updates.h"
#include "ui/indexing/index_jobs.h"
#include "ui/indexing/live_start.h"
#include "ui/indexing/settings_save.h"
#include "ui/shell/fonts.h"
#include "ui/state/main_app.h"
#include "ui/state/request_search.h"
#include "ui/state/status_texts.h"

namespace nv {

namespace {

void start_settings_save(MainApp& app) {
  // fetch_add returns the old count, so adding 1 gives this save's own number: a count of 4
  // becomes 5 and `own` is 5. A later save raises the count to 6, by which the thread holding 5
  // can tell that it is outdated.
  const std::uint64_t own = app.jobs.settings_save_generation->fetch_add(1) + 1;
  if (app.demo_mode) return;  // a demo run never writes the settings file
  SettingsSaveInputs in{clone_settings(app.settings), app.channels.event_sender, app.jobs.settings_save_lock,
                        app.jobs.settings_save_generation};
  start_app_worker(app.threads, [in = std::move(in), own]() mutable { save_preferences_thread(std::move(in), own); });
}

void apply_pause(MainApp& app, AppHost& host, bool paused) {
  // Change checks share this very flag (start_change_check), so one store also reaches a check
  // that is running.
  app.jobs.live_worker->progress->paused->store(paused);
  // An open Preferences window edits its own copy; left alone, that copy would bring the old pause
  // state back when applied.
  if (app.window.preferences) app.window.preferences->edited.indexing_paused = paused;
  request_full_check(app.jobs);
  if (paused) {
    stop_live_monitoring(app);
    app.window.notice = std::string(tr("Indexing paused | search uses the saved list"));
    return;
  }
  app.timers.last_check_started.reset();
  app.window.notice = std::string(tr("Indexing resumed"));
  if (!app.jobs.index_job && loader_answered(app.channels)) start_live_monitoring(app, host);
}

// The rules changed: the loaded index is brought in line by an exclusion
// update, which waits until nothing else works on the index.
void update_exclusions(MainApp& app, AppHost& host, const Settings& before) {
  // Only the first waiting change sets the base, since the loaded index still matches the rules
  // from before it. Going from rules A to B and then to C while the update waits keeps A.
  if (!app.window.pending_exclusion_update) app.window.pending_exclusion_update = clone_settings(before);
  app.jobs.live_worker->hold_live_changes = true;
  stop_live_monitoring(app);
  if (app.jobs.index_job) {
    // A scan stopped part way leaves folders unlisted: index again after the update.
    app.jobs.index_job->progress->stop = true;
    app.window.index_requested = true;
  }
  // Unlike in index_again, the handle stays set after the stop, and start_exclusions_update
  // reports it as a blocker for as long as it is.
  if (app.jobs.check_job) app.jobs.check_job->stop = true;
  app.window.notice = std::string(tr("Updating exclusions..."));
  start_exclusions_update(app, host);
}

void index_again(MainApp& app, AppHost& host) {
  if (app.jobs.check_job) app.jobs.check_job->stop = true;
  app.jobs.check_job.reset();
  if (app.jobs.index_job) {
    app.jobs.index_job->progress->stop = true;
    app.window.index_requested = true;
    return;
  }
  app.results.selection = {};
  app.results.current_row.reset();
  start_indexing(app, host, IndexMode::normal);
  request_search(app, SearchRequestKind::query_changed);
}

// Reached only when the index key is the same before and after (settings_effects tests the key
// first), so one key text serves for the file at both paths.
void move_index(MainApp& app, const Settings& before) {
  auto state = std::make_shared<IndexMove>();
  state->old_folder = before.index_folder;
  state->new_folder = app.settings.index_folder;
  IndexMoveInputs in{index_file_path(before),   index_file_path(app.settings), index_key_text(app.settings),
                     app.jobs.shared_index,     app.jobs.save_lock,            app.jobs.journal_state,
                     app.channels.event_sender, state};
  // `in` holds its own reference to the shared state, so moving `state` into the job slot
  // afterwards leaves the worker's reference intact.
  if (start_app_worker(app.threads, [in = std::move(in)]() mutable { move_index_thread(std::move(in)); })) {
    app.jobs.index_move = std::move(state);
  }
}

void check_saved_servers(MainApp& app, AppHost& host) {
  const std::vector<std::string> saved = take_saved_server_paths();
  if (saved.empty()) return;
  std::vector<std::string> due;
  // Walks the settings in force, so a saved path that is no longer a server there is dropped and
  // the order is that of the settings: saved {c, x, a} with servers {a, b, c} gives {a, c}.
  for (const std::string& source : server_source_texts(app.settings)) {
    if (std::find(saved.begin(), saved.end(), source) != saved.end()) due.push_back(source);
  }
  if (!due.empty()) start_change_check(app, host, std::move(due));
}

}  // namespace

SettingsEffects settings_effects(const Settings& before, const Settings& after, const RunOverrides& overrides) {
  SettingsEffects fx;
  for (const ServerRecord& old_server : before.servers) {
    // Servers are matched by secret account, not by position or other fields: accounts {A, B}
    // before and {B, C} after delete only A, and a secret that a remaining server still uses is
    // kept.
    const std::string account = server_secret_account(old_server);
    const bool kept = std::any_of(after.servers.begin(), after.servers.end(), [&](const ServerRecord& s) {
      return server_secret_account(s) == account;
    });
    if (!kept) fx.secrets_to_delete.push_back(account);
  }
  fx.pause_changed = before.indexing_paused != after.indexing_paused;
  // Settled on a copy, because the old side of the comparisons below needs the overrides as they
  // stood.
  RunOverrides settled = overrides;
  settle_run_overrides(settled, before, after);
  fx.language_changed = effective_language(before, overrides) != effective_language(after, settled);
  fx.theme_changed = effective_dark_mode(before, overrides) != effective_dark_mode(after, settled);
  fx.rerun_query = before.arabic_loose != after.arabic_loose;
  fx.regroup = before.group_identical != after.group_identical;
  // The first match wins, so a change of several kinds has one consequence: a new key together
  // with new rules indexes again and does not also start an exclusion update.
  if (index_key_text(before) != index_key_text(after)) {
    fx.index = IndexConsequence::index_again;
  } else if (exclusion_settings_differ(before, after)) {
    fx.index = IndexConsequence::update_exclusions;
  } else if (index_file_path(before) != index_file_path(after)) {
    fx.index = IndexConsequence::move_index;
  }
  return fx;
}

void apply_settings(MainApp& app, Settings settings, AppHost& host, bool move_index_allowed) {
  // 1. Install.
  const Settings before = std::move(app.settings);
  app.settings = std::move(settings);
  // Must come before the overrides are settled for real, or the old language and theme would be
  // worked out with the new overrides.
  const SettingsEffects fx = settings_effects(before, app.settings, app.overrides);
  settle_run_overrides(app.overrides, before, app.settings);

  // 2. Servers and the secrets of servers that are gone.
  register_servers(app.settings.servers);
  for (const std::string& account : fx.secrets_to_delete) delete_server_secret(account);

  // 3. History.
  if (auto applied = set_history_options(app.search.history, app.settings.keep_history, app.settings.history_limit);
      !applied) {
    app.window.notice = tr_format("Could not save search history: {error}", {{"error", applied.error().message()}});
  }

  // 4. Language.
  set_ui_language(ui_language_from_text(effective_language(app.settings, app.overrides)));

  // 5. Pause or resume.
  if (fx.pause_changed) apply_pause(app, host, app.settings.indexing_paused);

  // 6. The settings file, in the background.
  start_settings_save(app);

  // 7. Theme.
  if (fx.theme_changed && ImGui::GetCurrentContext() != nullptr) {
    load_ui_fonts(ImGui::GetCurrentContext(), app_dark_mode(app));
  }

  // 8. The program's own data folders, which scans and watches skip.
  app.jobs.live_worker->own_data_folders.set(own_data_folders(app.settings));
  refresh_exclusion_count(app.window);

  // 9, 10. Searches that depend on the options.
  if (fx.rerun_query) request_search(app, SearchRequestKind::query_changed);
  if (fx.regroup) {
    app.results.expanded_groups.clear();
    request_search(app, SearchRequestKind::order_only);
  }

  // 11. Exactly one index consequence.
  switch (fx.index) {
    case IndexConsequence::index_again:
      index_again(app, host);
      break;
    case IndexConsequence::update_exclusions:
      update_exclusions(app, host, before);
      break;
    case IndexConsequence::move_index:
      // Putting the old folder back after a failed move must not start a move of its own.
      if (move_index_allowed) move_index(app, before);
      break;
    case IndexConsequence::none:
      break;
  }

  // 12. Servers the server form just saved are listed at once.
  if (fx.index != IndexConsequence::index_again) check_saved_servers(app, host);
}

void set_theme_in_force(MainApp& app, AppHost& host, bool dark) {
  Settings next = clone_settings(app.settings);
  next.dark_mode = dark;
  apply_settings(app, std::move(next), host);
  // The setting already held `dark` while the run's override showed the other.
  if (app_dark_mode(app) != dark) {
    app.overrides.dark_mode.reset();
    if (ImGui::GetCurrentContext() != nullptr) load_ui_fonts(ImGui::GetCurrentContext(), app_dark_mode(app));
  }
}

void open_what_to_index(MainApp& app) {
  if (app.window.setup_dialog) return;
  std::vector<std::string> drives = app.window.mount_list.empty() ? local_mount_points() : app.window.mount_list;
  app.window.setup_dialog = index_choice_from_settings(app.settings, std::move(drives), /*first_run=*/false);
}

void index_move_step(MainApp& app, AppHost& host) {
  const std::shared_ptr<IndexMove> move = app.jobs.index_move;
  if (!move || !move->finished) return;
  // Emptied before the outcome is looked at, so a later frame does not handle the same move again;
  // the local pointer keeps the state alive.
  app.jobs.index_move.reset();
  if (!move->error.get()) return;
  // The index stays where it was: so do the settings (unless the user chose
  // yet another folder meanwhile).
  if (app.settings.index_folder != move->new_folder) return;
  // After a failed move from /a to /b the settings name /a again. If the user has gone on to /c,
  // the test above has already returned and /c stays.
  Settings back = clone_settings(app.settings);
  back.index_folder = move->old_folder;
  apply_settings(app, std::move(back), host, /*move_index=*/false);
}

}  // namespace nv
