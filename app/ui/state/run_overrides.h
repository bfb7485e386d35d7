#pragma once
// --lang, --dark and --light choose the language and theme for one run. They
// are kept beside the settings, never written into them, so that no later save
// of the settings (a View toggle, Pause, any Preferences change) carries them
// into NelvoFind.ini. A change of that same setting by the user ends the
// override: from then on the setting speaks.
//
// Pure functions; GUI thread.

#include <optional>
#include <string>
#include <string_view>

#include "core/settings/settings.h"

namespace nv {

struct RunOverrides {
  std::optional<std::string> language;  // as given after --lang
  std::optional<bool> dark_mode;        // --dark (true) or --light (false)
};

// The language text in force: the override, else the setting.
std::string_view effective_language(const Settings& settings, const RunOverrides& overrides);

// The theme in force: the override, else the setting.
bool effective_dark_mode(const Settings& settings, const RunOverrides& overrides);

// After new settings replaced `before` with `after`: forgets the override of
// each of the two settings the user changed.
void settle_run_overrides(RunOverrides& overrides, const Settings& before, const Settings& after);

}  // namespace nv
