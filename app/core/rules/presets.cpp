/*
 * Holds two constant tables of exclusion patterns and turns the first into rules for a given home
 * folder. The tables are handed out as spans over static storage, which stay valid for the whole
 * run, while expansion builds new strings that the caller owns.
 */
#include "core/rules/presets.h"

#include <array>

#include "core/base/user_folders.h"
#include "core/base/text.h"

namespace nv {
namespace {

using enum ExclusionPreset;

// The size must follow the rows: one row too many does not compile, but one too few leaves an
// empty pattern at the end.
constexpr std::array<PresetRow, 21> kPresetRows{{
    {false, TemporaryFiles, "{home}/.cache"},
    {false, TemporaryFiles, "/tmp"},
    {false, TemporaryFiles, "/var/tmp"},
    {false, TemporaryFiles, "/var/cache"},
    {false, ApplicationData, "{home}/.local/share"},
    {false, ApplicationData, "{home}/.config"},
    {false, ApplicationData, "{home}/.var"},
    {false, System, "/proc"},
    {false, System, "/sys"},
    {false, System, "/dev"},
    {false, System, "/run"},
    {false, System, "/snap"},
    {false, System, "/boot"},
    {false, System, "/lost+found"},
    {false, BuildFolders, "target"},
    {false, BuildFolders, "node_modules"},
    {false, BuildFolders, ".git"},
    {false, BuildFolders, "__pycache__"},
    {false, BuildFolders, ".venv"},
    {false, BuildFolders, ".gradle"},
    {false, BuildFolders, ".next"},
}};

// These patterns hold no placeholder and do not pass through the expansion below. Those with a
// slash are meant for whole paths, the others for single names.
constexpr std::array<std::string_view, 27> kLegacyBuildFolders{
    "node_modules",      "bower_components",          ".git",         ".svn",
    ".hg",               "__pycache__",               ".pytest_cache", ".mypy_cache",
    ".ruff_cache",       ".tox",                      ".gradle",      ".next",
    ".nuxt",             ".parcel-cache",             ".turbo",       ".angular",
    ".terraform",        "$recycle.bin",              "system volume information",
    "winsxs",            "inetcache",                 "npm-cache",    "*/.cargo/registry",
    "*/.cargo/git",      "*/.rustup/toolchains",      "*/.nuget/packages",
    "*/appdata/local/temp",
};

}  // namespace

std::span<const PresetRow> preset_rule_table() { return kPresetRows; }

std::span<const std::string_view> legacy_build_folders() { return kLegacyBuildFolders; }

// With home "/home/a" the row "{home}/.cache" becomes "/home/a/.cache"; a row without the
// placeholder, such as "/tmp", keeps its text.
std::vector<ExpandedPresetRule> expand_preset_placeholders(std::string_view home) {
  std::vector<ExpandedPresetRule> rows;
  rows.reserve(kPresetRows.size());
  for (const auto& row : kPresetRows)
    rows.push_back({row.file, row.group, replace_all(row.pattern, "{home}", home)});
  return rows;
}

std::vector<ExpandedPresetRule> expand_preset_placeholders() {
  return expand_preset_placeholders(home_placeholder());
}

}  // namespace nv
