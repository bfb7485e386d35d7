#pragma once
// The default exclusions: a fixed table of folder rules in four groups, each
// switched by one setting, and the developer-folder list of the settings
// written before the groups existed.
//
// Only the rows for this platform are kept (the table's other rows served other
// systems and named placeholders that never occur here), so "{home}" is the one
// placeholder to replace. Pure data and pure functions, any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

enum class ExclusionPreset : std::uint8_t {
  TemporaryFiles = 0,   // "Temporary files and caches", setting preset_temporary
  ApplicationData = 1,  // "Application data", setting preset_application
  System = 2,           // "System", setting preset_system
  BuildFolders = 3,     // "Developer build folders", setting skip_build_folders
};

struct PresetRow {
  bool file;  // a file rule; every row used here is a folder rule
  ExclusionPreset group;
  std::string_view pattern;  // may hold "{home}"
};

// The rows in table order.
std::span<const PresetRow> preset_rule_table();

// The developer-folder rules as they were before the presets, in order.
std::span<const std::string_view> legacy_build_folders();

struct ExpandedPresetRule {
  bool file;
  ExclusionPreset group;
  std::string pattern;
};

// Every row in table order with "{home}" replaced by `home` everywhere.
std::vector<ExpandedPresetRule> expand_preset_placeholders(std::string_view home);

// The same with the home of the process (home_placeholder(), settings_dir.h).
std::vector<ExpandedPresetRule> expand_preset_placeholders();

}  // namespace nv
