/*
 * Compiles the exclusion fields of Settings into an ExclusionMatcher. Preset rows and custom rules
 * go into separate lists, and four flags are copied across. The legacy builder reuses the same
 * path with all presets off, then adds the old build folder rules to the custom folder list.
 */
#include "core/settings/settings_matcher.h"

#include "core/base/user_folders.h"
#include "core/rules/presets.h"
#include "core/rules/rule_texts.h"

namespace nv {
namespace {

// A text that does not compile is dropped, so one bad rule leaves the others working.
void compile_into(std::vector<RulePattern>& out, std::string_view text) {
  if (auto p = compile_rule_pattern(text)) out.push_back(std::move(*p));
}

bool preset_on(const Settings& s, ExclusionPreset group) {
  switch (group) {
    case ExclusionPreset::TemporaryFiles: return s.preset_temporary;
    case ExclusionPreset::ApplicationData: return s.preset_application;
    case ExclusionPreset::System: return s.preset_system;
    case ExclusionPreset::BuildFolders: return s.skip_build_folders;
  }
  return false;
}

}  // namespace

ExclusionMatcher build_exclusion_matcher(const Settings& settings, std::string_view home) {
  ExclusionMatcher m;
  for (const auto& row : expand_preset_placeholders(home)) {
    if (!preset_on(settings, row.group)) continue;
    compile_into(row.file ? m.preset_file_rules : m.preset_folder_rules, row.pattern);
  }
  // Turns off only the custom rules; presets and the flags below still apply.
  if (settings.skip_rules_enabled) {
    for (const auto& item : settings.exclude_folders)
      if (!item.starts_with(kFileNamePrefix)) compile_into(m.folder_rules, item);
    auto file_items = [](std::vector<RulePattern>& out, const std::string& text) {
      for (const auto& item : split_rule_items(text))
        if (!item.starts_with(kFolderNamePrefix) && !item.starts_with(kFolderStartsPrefix))
          compile_into(out, item);
    };
    file_items(m.file_rules, settings.exclude_files);
    file_items(m.include_only_rules, settings.only_files);
  }
  m.skip_hidden = settings.skip_hidden;
  m.skip_system = settings.skip_system;
  m.look_inside_packages = settings.look_inside_packages;
  m.index_archives = settings.index_archives;
  return m;
}

ExclusionMatcher build_exclusion_matcher(const Settings& settings) {
  return build_exclusion_matcher(settings, home_placeholder());
}

ExclusionMatcher build_legacy_exclusion_matcher(const Settings& settings) {
  Settings without_presets = clone_settings(settings);
  without_presets.skip_build_folders = false;
  without_presets.preset_temporary = false;
  without_presets.preset_application = false;
  without_presets.preset_system = false;
  // Every preset is off, so the home folder is never asked for.
  ExclusionMatcher m = build_exclusion_matcher(without_presets, /*home=*/"");

  // The migration switches skip_build_folders on, so the earlier choice survives only in the
  // fingerprint. "v1|false|true|..." gives "false" here, and the field itself counts only when
  // there is no such fingerprint.
  bool developer_switch = settings.skip_build_folders;
  const auto& fingerprint = settings.legacy_exclusion_fingerprint;
  if (fingerprint && fingerprint->starts_with("v1|")) {
    std::string_view rest = std::string_view(*fingerprint).substr(3);
    developer_switch = rest.substr(0, rest.find('|')) == "true";
  }
  if (developer_switch)
    for (std::string_view rule : legacy_build_folders()) compile_into(m.folder_rules, rule);
  return m;
}

// Compiles the whole matcher on every call; to test many paths, build it once and use
// path_excluded_by_matcher.
bool path_excluded_by_settings(const Settings& settings, std::string_view path) {
  return path_excluded_by_matcher(build_exclusion_matcher(settings), path);
}

}  // namespace nv
