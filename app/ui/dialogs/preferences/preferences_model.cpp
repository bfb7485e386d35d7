/*
 * Decides what opening, applying and closing the Preferences window do to its state, without
 * drawing anything. An opener fills the slot with two copies of the settings; the pages change one
 * and the other stays as the reference. On Apply or OK, preferences_outcome() has
 * rebase_preferences() compare the two and carry just the differences onto the settings in force.
 * Scalar fields are replaced, while most lists are merged item by item.
 */
#include "ui/dialogs/preferences/preferences_model.h"

#include <algorithm>
#include <utility>

#include "core/base/translate.h"
#include "ui/dialogs/preferences/exclusions_model.h"

namespace nv {

namespace {

// `current` without the items `base` has and `edited` has not, followed by
// the items `edited` has and `base` has not (each counted, so a repeated item
// added once more is appended once more).
std::vector<std::string> merge_items(const std::vector<std::string>& current, const std::vector<std::string>& base,
                                     const std::vector<std::string>& edited) {
  // `removed` starts as all of `base` and loses one entry for each match in `edited`; what is left
  // was taken out in the window. With base {a, b}, edited {b, c} and current {a, b, d}, removed is
  // {a}, added is {c} and the result {b, d, c}. An item that merely moved counts as neither.
  std::vector<std::string> removed = base;
  std::vector<std::string> added;
  for (const std::string& item : edited) {
    auto it = std::find(removed.begin(), removed.end(), item);
    if (it != removed.end()) {
      removed.erase(it);
    } else {
      added.push_back(item);
    }
  }
  std::vector<std::string> out;
  out.reserve(current.size() + added.size());
  for (const std::string& item : current) {
    auto it = std::find(removed.begin(), removed.end(), item);
    if (it != removed.end()) {
      // Each removal is used up by one match, so taking out one of two equal items leaves the
      // other. A removal with no match in `current` has no effect.
      removed.erase(it);
      continue;
    }
    out.push_back(item);
  }
  for (std::string& item : added) out.push_back(std::move(item));
  return out;
}

template <class T>
void take_changed(Settings& out, const Settings& base, const Settings& edited, T Settings::*field) {
  // A field changed in the window wins even if `current` also changed meanwhile; an untouched one
  // keeps the value in force.
  if (!(edited.*field == base.*field)) out.*field = edited.*field;
}

}  // namespace

PreferencesState fresh_preferences(const Settings& settings, std::uint8_t tab) {
  PreferencesState state;
  // Both copies must start equal, since any difference between them later counts as an edit.
  state.edited = clone_settings(settings);
  state.base = clone_settings(settings);
  state.tab = tab;
  return state;
}

void open_preferences(std::optional<PreferencesState>& slot, const Settings& settings, PreferencesOpener opener) {
  switch (opener) {
    case PreferencesOpener::tools_menu:
    case PreferencesOpener::history_off:
      // Assigning over the slot discards unapplied edits together with the rest of the old state,
      // such as a pending folder chooser.
      slot = fresh_preferences(settings, 0);
      break;
    case PreferencesOpener::shortcut:
      if (!slot) slot = fresh_preferences(settings, 0);
      break;
    case PreferencesOpener::clear_history:
      slot = fresh_preferences(settings, 0);
      slot->clear_history_confirm = true;
      break;
    case PreferencesOpener::exclusions:
      // An open window keeps its edits and just changes page.
      if (!slot) slot = fresh_preferences(settings, 2);
      slot->tab = 2;
      break;
  }
}

void open_exclusion_rule_in_preferences(PreferencesState& state, const std::string& rule, bool folder) {
  state.tab = 2;
  state.pending_rule = rule;
  state.pending_rule_kind = folder ? 1 : 0;
  state.focus_pending_rule = true;
}

ImVec2 preferences_window_size(ImVec2 area) {
  // An area of 1000 x 500 gives 560 x 420, and one of 200 x 200 gives the minimum 240 x 200, which
  // is wider than the area.
  return ImVec2(std::clamp(area.x - 40.0f, 240.0f, 560.0f), std::clamp(area.y - 80.0f, 200.0f, 470.0f));
}

// The 110 points are kept for what surrounds the scroll area: a window 470 high leaves 360, and
// below 190 the floor of 80 holds.
float preferences_scroll_height(float window_height) { return std::max(window_height - 110.0f, 80.0f); }

Settings rebase_preferences(const Settings& current, const Settings& base, const Settings& edited) {
  // Starting from `current` means a setting not named below keeps its value in force, so a new
  // setting edited in the window must be added here to reach Apply.
  Settings out = clone_settings(current);
  take_changed(out, base, edited, &Settings::language);
  take_changed(out, base, edited, &Settings::index_folder);
  take_changed(out, base, edited, &Settings::only_files);
  take_changed(out, base, edited, &Settings::servers);
  take_changed(out, base, edited, &Settings::legacy_exclusion_fingerprint);
  take_changed(out, base, edited, &Settings::history_limit);
  take_changed(out, base, edited, &Settings::index_memory_mb);
  take_changed(out, base, edited, &Settings::exclusion_presets_version);
  for (bool Settings::*flag :
       {&Settings::dark_mode, &Settings::striped_rows, &Settings::group_identical, &Settings::arabic_loose,
        &Settings::keep_history, &Settings::check_on_startup, &Settings::indexing_paused, &Settings::all_fixed_drives,
        &Settings::skip_rules_enabled, &Settings::skip_hidden, &Settings::skip_system, &Settings::skip_build_folders,
        &Settings::preset_temporary, &Settings::preset_application, &Settings::preset_system,
        &Settings::preset_notice_pending, &Settings::look_inside_packages, &Settings::index_archives}) {
    take_changed(out, base, edited, flag);
  }
  for (std::vector<std::string> Settings::*list :
       {&Settings::skip_drives, &Settings::folders, &Settings::exclude_folders}) {
    if (edited.*list != base.*list) out.*list = merge_items(current.*list, base.*list, edited.*list);
  }
  // Rules are compared as one text but merged as items; when the text is unchanged, the one in
  // force is kept as it is, without being split and joined.
  if (edited.exclude_files != base.exclude_files) {
    out.exclude_files = join_rule_list(merge_items(split_rule_list(current.exclude_files),
                                                   split_rule_list(base.exclude_files),
                                                   split_rule_list(edited.exclude_files)));
  }
  return out;
}

PreferencesOutcome preferences_outcome(PreferencesResult result, const PreferencesState& state,
                                       const Settings& current) {
  // `state` is const here: the caller moves the copy and base on after Apply, and empties the slot
  // when `close` is set.
  PreferencesOutcome out;
  switch (result) {
    case PreferencesResult::open:
      break;
    case PreferencesResult::apply:
      out.apply = rebase_preferences(current, state.base, state.edited);
      break;
    case PreferencesResult::ok:
      out.apply = rebase_preferences(current, state.base, state.edited);
      out.close = true;
      break;
    case PreferencesResult::cancel:
      out.close = true;
      break;
  }
  return out;
}

std::string_view language_closed_text(std::string_view language) {
  // The match is exact, so "EN" or an empty text falls through to the automatic entry.
  if (language == "en") return tr_key("English");
  if (language == "ar") return tr_key("Arabic");
  return tr_key("Automatic (system language)");
}

}  // namespace nv
