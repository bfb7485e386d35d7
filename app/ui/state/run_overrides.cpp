/*
 * Chooses between a one-run override and the stored setting, and drops an override once its
 * setting differs.
 */
#include "ui/state/run_overrides.h"

namespace nv {

// The view points into one of the two arguments, so it must not be kept past a change of either.
std::string_view effective_language(const Settings& settings, const RunOverrides& overrides) {
  return overrides.language ? std::string_view(*overrides.language) : std::string_view(settings.language);
}

bool effective_dark_mode(const Settings& settings, const RunOverrides& overrides) {
  return overrides.dark_mode.value_or(settings.dark_mode);
}

void settle_run_overrides(RunOverrides& overrides, const Settings& before, const Settings& after) {
  if (before.language != after.language) overrides.language.reset();
  if (before.dark_mode != after.dark_mode) overrides.dark_mode.reset();
}

}  // namespace nv
