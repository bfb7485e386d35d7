#pragma once
// The states of the windows that the application object holds but whose own
// code comes later: Preferences, the setup window ("What should Nelvo Find
// index?"), Advanced Search and the "Exclude source root?" question. Each is
// the least the frame update and the --show values need; the dialog that owns
// it replaces it with its full state, and the frame steps in ui/panels/dialog_steps.h
// then draw it.
//
// Plain data; GUI thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "kit/dialogs/message_box.h"

namespace nv {

// The Preferences window: an edited copy of the settings and its page
// (0 General, 1 Indexes, 2 Exclusions).
struct PreferencesState {
  Settings edited;
  std::uint8_t tab = 0;
  bool ask_clear_history = false;       // the "clear all saved searches?" question is shown
  bool clear_history_requested = false; // the frame update clears the history and resets this
};

// The Advanced Search window: open flag and tab (0 Build, 1 Guide).
struct AdvancedSearchState {
  bool open = false;
  std::uint8_t tab = 0;
  std::int64_t today = 0;  // local midnight of the day the state was made, Unix seconds
};

// The setup window's state; `first_run` marks the first-run setup.
struct IndexChoice {
  Settings settings;
  std::vector<std::string> drives;
  bool first_run = false;
};

// The pending "Exclude source root?" question and the exclusion it guards.
struct ExclusionConfirm {
  kit::MessageBox box;
  Settings settings;
  std::string description;
};

}  // namespace nv
