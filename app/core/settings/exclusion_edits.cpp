/*
 * Turns selected items or a given value into exclusion rules, and takes such an addition back
 * later. An addition works on settings it owns: the request's kind picks the rule writer, and the
 * result also carries the texts to report and the selected paths that are source roots. The undo
 * compares the settings from before and after the addition with the current ones, so that changes
 * made since then survive.
 */
#include "core/settings/exclusion_edits.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "core/rules/rule_texts.h"
#include "core/settings/rule_writers.h"
#include "core/base/paths.h"
#include "core/base/text.h"

namespace nv {
namespace {

bool is_source_root(std::string_view path, std::span<const std::string> sources) {
  // A drive root counts as a source root even when the list of sources does not name it.
  if (is_drive_root(path)) return true;
  std::string_view p = trim_trailing_slashes(path);
  return std::any_of(sources.begin(), sources.end(), [&](const std::string& s) { return trim_trailing_slashes(s) == p; });
}

// The folder of a selected item: itself, or the parent of a file; nothing for
// a file path without any "/".
std::optional<std::string> item_folder(const ExcludedItem& item) {
  if (item.is_folder) return item.path;
  if (item.path.find('/') == std::string::npos) return std::nullopt;
  return parent_folder(item.path);
}

// The item's own name; empty for a path that has none (the root "/").
std::string item_name(std::string_view path) {
  std::string_view name = last_path_component(path);
  return name.find('/') == std::string_view::npos ? std::string(name) : std::string();
}

void add_folder_rules(ExclusionAddition& out, std::span<const ExcludedItem> items,
                      std::span<const std::string> sources) {
  std::vector<std::string> folders;
  std::unordered_set<std::string> seen;
  for (const auto& item : items) {
    auto folder = item_folder(item);
    if (!folder) continue;
    // Two files from one folder give one rule; the comparison ignores trailing separators, and the
    // first spelling met is the one kept.
    if (!seen.insert(std::string(strip_trailing_separators(*folder))).second) continue;
    folders.push_back(std::move(*folder));
  }
  for (const auto& folder : folders) {
    if (is_source_root(folder, sources)) out.source_roots.push_back(folder);
    literal_path_rule(out.settings, folder);
  }
  // Moved only now, because the loop above still reads the list.
  out.excluded_texts = std::move(folders);
}

void add_name_rules(ExclusionAddition& out, std::span<const ExcludedItem> items,
                    std::span<const std::string> sources) {
  std::unordered_set<std::string> reported;
  for (const auto& item : items) {
    // Tested before the name, so that "/" is still reported as a source root although it gets no
    // rule.
    if (is_source_root(item.path, sources)) out.source_roots.push_back(item.path);
    std::string name = item_name(item.path);
    // The root "/" has no name; a rule for the empty name would exclude nothing.
    if (name.empty()) continue;
    name_rule(out.settings, name, item.is_folder);
    // Only the reported text is held back for a repeated name. The rule is written for each item,
    // because a file and a folder may share a name and is_folder differs between them.
    if (reported.insert(name).second) out.excluded_texts.push_back(std::move(name));
  }
}

}  // namespace

bool is_drive_root(std::string_view path) {
  std::string p(trim_white_space(path));
  // One separator form lets the tests below serve both spellings: "C:/" becomes "C:" and passes,
  // and "/" becomes empty and passes, as does blank text.
  std::replace(p.begin(), p.end(), '/', '\\');
  while (!p.empty() && p.back() == '\\') p.pop_back();
  if (p.empty()) return true;
  if (p.size() == 1) return false;
  if (p.size() == 2) {
    char c = p[0];
    return ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && p[1] == ':';
  }
  if (p.starts_with("\\\\")) {
    // A network path passes only with exactly a server and a share: "//server/share/" leaves
    // "server\share" here and is a root, while "//server" and "//server/share/docs" are not.
    std::string_view rest = std::string_view(p).substr(2);
    size_t sep = rest.find('\\');
    if (sep == std::string_view::npos || sep == 0) return false;
    std::string_view share = rest.substr(sep + 1);
    return !share.empty() && share.find('\\') == std::string_view::npos;
  }
  return false;
}

ExclusionAddition add_exclusion_rules(Settings settings, const ExclusionRequest& request,
                                      std::span<const ExcludedItem> items, std::span<const std::string> sources) {
  ExclusionAddition out{std::move(settings), {}, {}};
  switch (request.kind) {
    case ExclusionRequestKind::folder_path:
      add_folder_rules(out, items, sources);
      break;
    case ExclusionRequestKind::extension:
      extension_rule(out.settings, request.value);
      out.excluded_texts.push_back("*." + request.value);
      break;
    case ExclusionRequestKind::name:
      add_name_rules(out, items, sources);
      break;
    case ExclusionRequestKind::folder_start:
      folder_starts_rule(out.settings, request.value);
      out.excluded_texts.push_back(request.value + "*");
      break;
    // Adds nothing: the settings come back as they were passed, with both lists empty.
    case ExclusionRequestKind::custom_rule:
      break;
  }
  return out;
}

Settings undo_exclusion_settings(const Settings& current, const Settings& before, const Settings& after) {
  Settings out = clone_settings(current);

  auto contains = [](const auto& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
  };
  // An item goes only when the addition brought it in, that is, when it is in the after list but
  // not in the before list. With before {a}, after {a, b} and current {a, b, c}, the result is {a,
  // c}.
  auto keep = [&](const auto& before_list, const auto& after_list, const std::string& item) {
    return contains(before_list, item) || !contains(after_list, item);
  };

  out.exclude_folders.clear();
  for (const auto& item : current.exclude_folders)
    if (keep(before.exclude_folders, after.exclude_folders, item)) out.exclude_folders.push_back(item);

  // The file rules are one text, so they are split into items before they can be compared.
  const auto before_files = split_rule_items(before.exclude_files);
  const auto after_files = split_rule_items(after.exclude_files);
  std::vector<std::string> files;
  bool dropped = false;
  for (auto& item : split_rule_items(current.exclude_files)) {
    if (!keep(before_files, after_files, item)) {
      dropped = true;
      continue;
    }
    files.push_back(std::move(item));
  }
  // Unchanged items keep the text exactly as the user wrote it.
  if (dropped) out.exclude_files = join_rule_items(files);

  // The switch returns to its earlier value only while it still has the one the addition left; if
  // it was changed since, the current value stays.
  if (current.skip_rules_enabled == after.skip_rules_enabled) out.skip_rules_enabled = before.skip_rules_enabled;
  return out;
}

}  // namespace nv
