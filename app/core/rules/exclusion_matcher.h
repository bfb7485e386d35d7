#pragma once
// The compiled form of all exclusion settings: custom rules, the default
// presets and four flags, asked for every folder and file a scan, change
// check, live update or server listing meets.
//
// Built from the settings (settings/settings_matcher.h) whenever something is
// about to walk files; immutable afterwards. Copies are deep and every worker
// holds its own; the two tests take no lock and allocate only the lower-cased
// name and the normalised path of the entry they test.
//
// The flags are carried for the listings, which apply them themselves:
// skip_hidden leaves out names beginning with "." (folders with their
// contents); skip_system excludes nothing on Linux but counts as an active
// filter; look_inside_packages is only carried; index_archives makes the scan
// list the members of compressed files.

#include <string>
#include <string_view>
#include <vector>

#include "core/rules/rule_pattern.h"

namespace nv {

class ExclusionMatcher {
 public:
  std::vector<RulePattern> folder_rules;         // from exclude_folders
  std::vector<RulePattern> file_rules;           // from exclude_files
  std::vector<RulePattern> include_only_rules;   // from only_files; empty: every file
  std::vector<RulePattern> preset_folder_rules;  // preset rows for folders
  std::vector<RulePattern> preset_file_rules;    // preset rows for files (none on Linux)
  bool skip_hidden = false;
  bool skip_system = false;
  bool look_inside_packages = false;
  bool index_archives = false;
};

// Whether the folder or any of its ancestors is excluded. `name` is the
// folder's own last component, `path` its full path; "/" and "\" both separate
// ancestors.
bool is_folder_excluded(const ExclusionMatcher& matcher, std::string_view name, std::string_view path);

// Whether the file is excluded: its parent folder is excluded, a file rule or
// preset file rule matches, or include-only rules exist and none matches.
bool is_file_excluded(const ExclusionMatcher& matcher, std::string_view name, std::string_view path);

// Whether `path` (trailing "/" and "\" ignored) is an excluded folder: the
// folder test applied to the path and to its parent folder. For the window's
// and the index's tests of whole paths (sources not yet indexed, say).
bool path_excluded_by_matcher(const ExclusionMatcher& matcher, std::string_view path);

// The components of a "/"-separated path in order: "/" for the root, then the
// names, with "." and ".." kept where the path holds them. Repeated and
// trailing separators give no empty components.
std::vector<std::string> path_component_texts(std::string_view path);

}  // namespace nv
