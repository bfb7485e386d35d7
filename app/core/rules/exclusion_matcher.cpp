#include "core/rules/exclusion_matcher.h"

#include <algorithm>
#include <optional>

#include "core/base/unicode.h"

namespace nv {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The last "/" or "\\" of `s` (or only "/" with `slash_only`). A plain loop:
// find_last_of with a set of two calls memchr once per character.
size_t last_separator(std::string_view s, bool slash_only = false) {
  for (size_t i = s.size(); i-- > 0;)
    if (s[i] == '/' || (!slash_only && s[i] == '\\')) return i;
  return std::string_view::npos;
}

// One entry being tested: its lower-cased name and normalised path are formed
// the first time a pattern needs them and shared by the following patterns;
// a caller that has them already (cut from a longer text) hands them in.
class Subject {
 public:
  Subject(std::string_view name, std::string_view path) : name_(name), path_(path) {}
  Subject(std::string_view name, std::string_view path, std::string_view lower_name,
          std::string_view normalized_path)
      : name_(name), path_(path), lower_view_(lower_name), normalized_view_(normalized_path) {}

  void set_normalized(std::string_view normalized_path) { normalized_view_ = normalized_path; }

  bool matches(const RulePattern& p) {
    switch (p.kind()) {
      case RuleKind::LiteralName:
      case RuleKind::LiteralPath:
      case RuleKind::All:
        return match_rule_pattern(p, name_, path_, {}, {});
      case RuleKind::ExactPath:
      case RuleKind::PathWildcard:
      case RuleKind::PathRegex:
        return match_rule_pattern(p, name_, path_, {}, normalized());
      default:
        return match_rule_pattern(p, name_, path_, lower_name(), {});
    }
  }

  bool matches_any(const std::vector<RulePattern>& rules) {
    for (const auto& p : rules)
      if (matches(p)) return true;
    return false;
  }

 private:
  std::string_view lower_name() {
    if (!lower_view_) {
      lower_ = to_lower(name_);
      lower_view_ = lower_;
    }
    return *lower_view_;
  }
  std::string_view normalized() {
    if (!normalized_view_) {
      normalized_ = normalize_rule_subject(path_);
      normalized_view_ = normalized_;
    }
    return *normalized_view_;
  }

  std::string_view name_;
  std::string_view path_;
  std::optional<std::string_view> lower_view_;
  std::optional<std::string_view> normalized_view_;
  std::string lower_;
  std::string normalized_;
};

bool matches_folder_rules(const ExclusionMatcher& m, Subject& s) {
  return s.matches_any(m.folder_rules) || s.matches_any(m.preset_folder_rules);
}

// The last component of a path whose trailing separators are gone ("" for a
// root separator).
std::string_view last_component(std::string_view path, bool slash_only = false) {
  size_t sep = last_separator(path, slash_only);
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

}  // namespace

bool is_folder_excluded(const ExclusionMatcher& matcher, std::string_view name, std::string_view path) {
  if (matcher.folder_rules.empty() && matcher.preset_folder_rules.empty()) return false;

  // The path is lower-cased once and every ancestor tested with a prefix of
  // it, rather than lower-casing each ancestor anew (quadratic in the depth).
  // That gives the same texts: separators are ASCII and map to themselves, no
  // character lower-cases into one, and every character is lower-cased on its
  // own (unicode.h). So the k-th separator from the end of `path` is the k-th
  // one of `lowered`.
  std::string slashed(path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const std::string lowered = to_lower(slashed);
  std::string_view normalized = lowered;
  while (normalized.size() > 1 && normalized.back() == '/') normalized.remove_suffix(1);

  Subject self(name, path);
  self.set_normalized(normalized);
  if (matches_folder_rules(matcher, self)) return true;

  std::string_view current = path;
  std::string_view lower_current = lowered;
  while (!current.empty() && is_separator(current.back())) current.remove_suffix(1);
  while (!lower_current.empty() && lower_current.back() == '/') lower_current.remove_suffix(1);
  while (true) {
    size_t sep = last_separator(current);
    size_t lower_sep = last_separator(lower_current, /*slash_only=*/true);
    if (sep == std::string_view::npos || lower_sep == std::string_view::npos) return false;
    std::string_view ancestor = sep == 0 ? current.substr(0, 1) : current.substr(0, sep);
    std::string_view lower_ancestor = lower_sep == 0 ? lower_current.substr(0, 1) : lower_current.substr(0, lower_sep);
    Subject s(last_component(ancestor), ancestor, last_component(lower_ancestor, /*slash_only=*/true), lower_ancestor);
    if (matches_folder_rules(matcher, s)) return true;
    if (ancestor.size() == 1 && is_separator(ancestor[0])) return false;
    current = ancestor;
    lower_current = lower_ancestor;
  }
}

bool is_file_excluded(const ExclusionMatcher& matcher, std::string_view name, std::string_view path) {
  size_t sep = path.find_last_of("/\\");
  if (sep != std::string_view::npos) {
    // A file directly below the root has the root as its parent, not an empty path.
    std::string_view parent = sep == 0 ? path.substr(0, 1) : path.substr(0, sep);
    if (is_folder_excluded(matcher, last_component(parent), parent)) return true;
  }
  Subject s(name, path);
  if (s.matches_any(matcher.file_rules) || s.matches_any(matcher.preset_file_rules)) return true;
  if (!matcher.include_only_rules.empty() && !s.matches_any(matcher.include_only_rules)) return true;
  return false;
}

bool path_excluded_by_matcher(const ExclusionMatcher& matcher, std::string_view path) {
  std::string_view trimmed = path;
  while (!trimmed.empty() && is_separator(trimmed.back())) trimmed.remove_suffix(1);
  // The root itself is "/", not the empty text its trimming leaves.
  if (trimmed.empty() && !path.empty()) trimmed = path.substr(0, 1);
  auto last_name = [](std::string_view p) { return last_component(p); };
  if (is_folder_excluded(matcher, last_name(trimmed), trimmed)) return true;
  size_t sep = trimmed.find_last_of("/\\");
  if (sep == std::string_view::npos) return false;
  std::string_view parent = sep == 0 ? trimmed.substr(0, 1) : trimmed.substr(0, sep);
  return is_folder_excluded(matcher, last_name(parent), parent);
}

std::vector<std::string> path_component_texts(std::string_view path) {
  std::vector<std::string> parts;
  if (path.starts_with('/')) parts.emplace_back("/");
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    if (end > pos) parts.emplace_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

}  // namespace nv
