#pragma once
// The Preferences window: a fixed-size window floating inside the main window
// with the tabs General, Indexes and Exclusions over a scroll area, the
// buttons OK, Cancel and Apply, and the closing note. It draws the state
// every frame and returns what the user pressed; the frame update acts on it
// (preferences_model.h says what each result means).
//
// GUI thread, inside a frame.

#include <imgui.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "ui/dialogs/folder_list/folder_browse.h"
#include "ui/dialogs/preferences/preferences_model.h"
#include "ui/widgets/rows.h"

namespace nv {

// Told where a control was drawn this frame, by name ("tab:0".."tab:2",
// "apply", "cancel", "ok", "clear_history", "clear_confirm",
// "clear_cancel", "file-wildcard-rules", "custom-exclusion-rule",
// "add_rule", "remove_rule:N", "check:<id>"): tests click and type
// through it.
using ControlReport = std::function<void(std::string_view name, ImVec2 min, ImVec2 max)>;

struct PreferencesWindowContext {
  BrowseHost host;                            // the chooser for the pages' Browse buttons
  std::span<const std::string> local_drives;  // mount points of the local disks
  ControlReport on_control;                   // may be empty
};

// One frame of the window; a click on the title bar's close button is Cancel
// even when a button was pressed in the same frame.
PreferencesResult show_preferences_window(PreferencesState& state, const PreferencesWindowContext& context);

// Where a control was drawn (the last item), for `context.on_control`.
void report_control(const PreferencesWindowContext& context, std::string_view name);

// A button showing `source` translated, reported as `name`; true when pressed.
bool prefs_button(DirectionalArea& row, const PreferencesWindowContext& context, const char* id,
                  std::string_view source, std::string_view name);

// The pages, each drawn inside the window's scroll area.
void prefs_general_page(PreferencesState& state, const PreferencesWindowContext& context);
void prefs_exclusions_page(PreferencesState& state, const PreferencesWindowContext& context);

}  // namespace nv
