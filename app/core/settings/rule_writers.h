#pragma once
// Adding machine-made exclusion rules to a settings record (the "Exclude from
// index" entries of the results table).
//
// Each writer switches skip_rules_enabled on (so the new rule applies), adds one
// rule text and returns true, or returns false when the same rule is already
// there or the value is refused. Pure functions over the record passed in.

#include <string_view>

#include "core/settings/settings.h"

namespace nv {

// "literal-path:" + HEX of `path` into exclude_folders: exactly this folder,
// letter case significant.
bool literal_path_rule(Settings& settings, std::string_view path);

// "folder-name:" + HEX into exclude_folders (folder) or "file-name:" + HEX into
// exclude_files (file): exactly this name.
bool name_rule(Settings& settings, std::string_view name, bool folder);

// "folder-starts:" + HEX of `marker` into exclude_folders. Only "#", "$", ".",
// "_" and "~" are accepted; anything else returns false and changes nothing.
bool folder_starts_rule(Settings& settings, std::string_view marker);

// "*." + extension into exclude_files. Leading "*." and "." are dropped first;
// an empty extension, or one holding * ; ? , " \ | / CR or LF, returns false and
// changes nothing. An item equal without regard to ASCII case counts as there.
bool extension_rule(Settings& settings, std::string_view extension);

}  // namespace nv
