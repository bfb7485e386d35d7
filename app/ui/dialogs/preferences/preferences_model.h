#pragma once
// The Preferences window's state: an edited copy of the settings and its page
// (0 General, 1 Indexes, 2 Exclusions). Today it is the least the frame
// update and the --show values need; the window's own code replaces it with
// its full model.
//
// Plain data; GUI thread.

#include <cstdint>

#include "core/settings/settings.h"

namespace nv {

struct PreferencesState {
  Settings edited;
  std::uint8_t tab = 0;
  bool ask_clear_history = false;       // the "clear all saved searches?" question is shown
  bool clear_history_requested = false; // the frame update clears the history and resets this
};

}  // namespace nv
