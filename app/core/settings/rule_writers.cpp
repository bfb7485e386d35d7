/*
 * Appends generated rules to the two exclusion settings, which differ in shape: exclude_folders is
 * a list with one rule per element, exclude_files a single text with ";" between items. Names and
 * paths are written in hex, so a separator or wildcard inside them can't split the rule or act as
 * a pattern.
 */
#include "core/settings/rule_writers.h"

#include <algorithm>
#include <string>

#include "core/rules/rule_texts.h"
#include "core/base/paths.h"
#include "core/base/text.h"

namespace nv {
namespace {

bool add_folder_rule(Settings& settings, std::string rule) {
  auto& list = settings.exclude_folders;
  if (std::find(list.begin(), list.end(), rule) != list.end()) return false;
  list.push_back(std::move(rule));
  return true;
}

void append_file_item(Settings& settings, std::string_view rule) {
  // A blank text gets no separator in front: "*.tmp" followed by "*.log" becomes "*.tmp;*.log".
  if (!trim_white_space(settings.exclude_files).empty()) settings.exclude_files.push_back(';');
  settings.exclude_files.append(rule);
}

}  // namespace

bool literal_path_rule(Settings& settings, std::string_view path) {
  // Switched on before the duplicate test, so a call that returns false can still have changed
  // this field.
  settings.skip_rules_enabled = true;
  return add_folder_rule(settings, std::string(kLiteralPathPrefix) + hex_encode(path));
}

bool name_rule(Settings& settings, std::string_view name, bool folder) {
  settings.skip_rules_enabled = true;
  if (folder) return add_folder_rule(settings, std::string(kFolderNamePrefix) + hex_encode(name));
  std::string rule = std::string(kFileNamePrefix) + hex_encode(name);
  for (const auto& item : split_rule_items(settings.exclude_files))
    if (item == rule) return false;
  append_file_item(settings, rule);
  return true;
}

bool folder_starts_rule(Settings& settings, std::string_view marker) {
  if (marker != "#" && marker != "$" && marker != "." && marker != "_" && marker != "~") return false;
  settings.skip_rules_enabled = true;
  return add_folder_rule(settings, std::string(kFolderStartsPrefix) + hex_encode(marker));
}

bool extension_rule(Settings& settings, std::string_view extension) {
  while (extension.starts_with("*.")) extension.remove_prefix(2);
  while (extension.starts_with('.')) extension.remove_prefix(1);
  // Prefixes are stripped repeatedly, so "*.tar.gz" arrives as "tar.gz" and "..log" as "log"; a
  // text of nothing but prefixes ends up empty.
  if (extension.empty()) return false;
  if (extension.find_first_of("*;?,\"\\|/\n\r") != std::string_view::npos) return false;
  std::string rule = "*." + std::string(extension);
  settings.skip_rules_enabled = true;
  for (const auto& item : split_rule_items(settings.exclude_files))
    if (iequals_ascii(item, rule)) return false;
  append_file_item(settings, rule);
  return true;
}

}  // namespace nv
