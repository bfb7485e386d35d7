#pragma once
// The Preferences window's state and the plain decisions behind it: how the
// openers build or keep the state, what a frame's result means, the window's
// size, and how Apply and OK rebase the edited copy onto the settings in force.
//
// Editing happens on a copy of the settings (`edited`). `base` is what the
// copy started from: the settings in force when the window opened or was last
// applied. Apply and OK hand `rebase_preferences(in force, base, edited)` to
// apply_settings, so a change made elsewhere while the window is open (an
// exclusion from the results and its undo, the View menu's toggles, pausing)
// is never reverted by fields the window did not touch.
//
// Plain data and pure functions; GUI thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "core/settings/settings.h"
#include "ui/dialogs/folder_list/folder_browse.h"
#include "ui/dialogs/preferences/indexes_page.h"

namespace nv {

enum class PreferencesTab : std::uint8_t { general = 0, indexes = 1, exclusions = 2 };

struct PreferencesState {
  Settings edited;  // the copy being edited
  Settings base;    // what `edited` started from (opened or last applied)
  std::uint8_t tab = 0;  // 0 General, 1 Indexes, anything else Exclusions

  // General page.
  bool clear_history_confirm = false;    // "Clear all saved searches?" is showing
  bool clear_history_requested = false;  // confirmed; the frame update clears and resets it

  // Indexes page (its own state, the server form and the pending secrets).
  IndexesPageState indexes;

  // Exclusions page.
  std::optional<std::string> pending_rule;  // the rule being typed; absent: no rule field
  std::uint8_t pending_rule_kind = 0;       // 0 a file rule, 1 a folder rule
  bool focus_pending_rule = false;          // the rule field takes the focus when next drawn
  std::string pending_rule_message;         // why the rule could not be added; empty: none
  std::optional<std::size_t> excluded_folder_selection;
  std::string excluded_folder_field;
  std::string excluded_folder_message;      // why the last addition was refused; empty: none
  // The pattern field's own text while it holds the focus (so a ";" can be
  // typed before the next pattern); none while it is not focused.
  std::optional<std::string> pattern_text;

  // The one folder chooser the window may have open; its answer goes only to
  // the field that asked, and it is dropped with the state.
  std::optional<FolderBrowse> browse;
};

// One byte a frame: what the shell does with the window.
enum class PreferencesResult : std::uint8_t { open = 0, apply = 1, ok = 2, cancel = 3 };

// A fresh window over `settings` on page `tab`.
PreferencesState fresh_preferences(const Settings& settings, std::uint8_t tab);

// How each opener treats a window already open.
enum class PreferencesOpener : std::uint8_t {
  tools_menu,     // Tools > "Preferences...": replaced, General
  shortcut,       // Ctrl+P: kept; opens on General only when closed
  history_off,    // "Preferences..." of the history-off panel: replaced, General
  clear_history,  // "Clear search history" / "Clear history": replaced, General, asking already
  exclusions,     // the notices' "Exclusions": kept (fresh when closed), switched to Exclusions
};
void open_preferences(std::optional<PreferencesState>& slot, const Settings& settings, PreferencesOpener opener);

// "Custom rule...": switches to Exclusions and replaces any rule being typed
// with `rule` (kind 1 for a folder row), giving its field the focus.
void open_exclusion_rule_in_preferences(PreferencesState& state, const std::string& rule, bool folder);

// The window's size for a main window content area of `area`: W - 40 clamped
// to 240..560, H - 80 clamped to 200..470.
ImVec2 preferences_window_size(ImVec2 area);
// The scroll area's height limit in a window `window_height` high.
float preferences_scroll_height(float window_height);

// What Apply and OK hand to apply_settings: `current` (in force) with every
// field that `edited` changed from `base`. The lists `skip_drives`,
// `folders`, `exclude_folders` and the items of `exclude_files` merge item by
// item: items the window removed go, items it added are appended, items added
// elsewhere stay. Servers changed in the window replace the list whole.
Settings rebase_preferences(const Settings& current, const Settings& base, const Settings& edited);

// After a frame's result: the state the window keeps (Apply), or none
// (OK, Cancel). Apply takes `applied` as the new copy and base, so the next
// Apply compares with what is in force. Cancel and OK wipe pending secrets.
// Returns the settings to apply, if any.
struct PreferencesOutcome {
  std::optional<Settings> apply;  // hand to apply_settings (after store_pending_secrets)
  bool close = false;             // the slot becomes empty
};
PreferencesOutcome preferences_outcome(PreferencesResult result, const PreferencesState& state,
                                       const Settings& current);

// The language drop-down's closed text (a catalog key): "English" for exactly
// "en", "Arabic" for exactly "ar", else "Automatic (system language)".
std::string_view language_closed_text(std::string_view language);

}  // namespace nv
