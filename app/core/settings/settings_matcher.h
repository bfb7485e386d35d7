#pragma once
// The exclusion matcher of a settings record: the presets whose group switch
// is on, the custom rules when they are enabled, and the four flags.
//
// Pure functions over the values passed in; any thread. The result is an
// immutable matcher (rules/exclusion_matcher.h) that each worker copies.

#include <string_view>

#include "core/rules/exclusion_matcher.h"
#include "core/settings/settings.h"

namespace nv {

// The matcher of `settings`. Presets come from the rows whose group switch is
// on ("{home}" replaced by home_placeholder()); the three custom rule fields
// only when skip_rules_enabled is on. Items that do not compile are skipped;
// "file-name:" items are not folder rules, "folder-name:" and "folder-starts:"
// items not file rules.
ExclusionMatcher build_exclusion_matcher(const Settings& settings);

// The same with an explicit "{home}" value (tests, and callers that resolved
// the home folder once).
ExclusionMatcher build_exclusion_matcher(const Settings& settings, std::string_view home);

// The matcher that settings written before the presets stood for: no presets,
// the custom rules, and, when the old developer switch was on (first field of
// the "v1|" legacy fingerprint, else skip_build_folders), the legacy developer
// folder rules after the custom folder rules. Only the saved-index loader uses it.
ExclusionMatcher build_legacy_exclusion_matcher(const Settings& settings);

// Whether `path` is excluded, with a matcher built from `settings` for this one question.
bool path_excluded_by_settings(const Settings& settings, std::string_view path);

}  // namespace nv
