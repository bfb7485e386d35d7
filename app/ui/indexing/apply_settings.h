#pragma once
// apply_settings: the one way a changed configuration reaches the running
// program. Whatever produced the new Settings record (Preferences, the setup
// window, the View menu, the pause button, the exclusions banner, an undo or an
// exclusion from the results) hands over a complete record; it is installed
// and everything that depends on it follows in a fixed order: servers and
// their secrets, the history options, the language, pausing or resuming,
// saving the settings file in the background, the theme, the program's own
// data folders, searches that depend on the options, and then exactly one of
// three index consequences (index again for a new index key, an exclusion
// update, or moving the saved index to a new folder), then a check of servers
// the server form just saved.
//
// `settings_effects` is that decision as plain data (tested without a frame);
// `apply_settings` carries it out.
//
// Threads: GUI thread. The settings saves run on threads of their own with a
// copy (settings_save.h); of several quick saves only the newest writes. The
// index move runs on its own thread (ui/state/index_move.h) and its outcome is taken by
// `index_move_step` every frame.

#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "ui/state/app_host.h"
#include "ui/state/run_overrides.h"

namespace nv {

struct MainApp;

// The one index consequence of a change.
enum class IndexConsequence : std::uint8_t {
  none,
  index_again,         // the index key changed: index the new sources
  update_exclusions,   // only the exclusion rules changed
  move_index,          // only the folder of index.bin changed
};

struct SettingsEffects {
  std::vector<std::string> secrets_to_delete;  // accounts of servers that are gone
  bool pause_changed = false;
  bool language_changed = false;
  bool theme_changed = false;   // the theme in force, after the run overrides
  bool rerun_query = false;     // Arabic folding changed
  bool regroup = false;         // grouping changed
  IndexConsequence index = IndexConsequence::none;
};

// What replacing `before` with `after` asks for. `overrides` are the run's
// --lang / --dark / --light as they stand before the change.
SettingsEffects settings_effects(const Settings& before, const Settings& after, const RunOverrides& overrides);

// Installs `settings` and applies it. `move_index` false: the folder of
// index.bin is taken as it is (the settings put back after a failed move).
void apply_settings(MainApp& app, Settings settings, AppHost& host, bool move_index = true);

// View > Dark Mode: the theme in force becomes `dark`. The setting takes it,
// and a --dark or --light of this run that would still hold the other theme
// gives way.
void set_theme_in_force(MainApp& app, AppHost& host, bool dark);

// Tools > What to Index...: opens the setup window on the current settings
// and the cached mount list (read now when none is cached); nothing while it
// is open. Its answer reaches apply_settings through setup_window_step.
void open_what_to_index(MainApp& app);

// Takes the outcome of a finished index move: a failure becomes the notice
// "Could not move the index: {e}" and the settings name the old folder again.
void index_move_step(MainApp& app, AppHost& host);

}  // namespace nv
