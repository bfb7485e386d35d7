/*
 * Compiles the text of an exclusion rule into a RulePattern and tests names and paths against it.
 * Compiling picks the cheapest kind that fits the text, so that most plain wildcards become a
 * suffix, prefix or substring test. Rule texts and subjects have to be normalised the same way,
 * because matching compares them as they are; literal kinds keep their case, the others ignore it.
 * match_rule_pattern expects the caller to have prepared the subject, and test_rule does that for
 * a single test.
 */
#include "core/rules/rule_pattern.h"

#include <re2/re2.h>

#include <algorithm>
#include <vector>

#include "core/base/unicode.h"
#include "core/rules/rule_texts.h"
#include "core/base/paths.h"
#include "core/base/text.h"

namespace nv {
namespace {

std::u32string to_chars(std::string_view utf8) {
  std::u32string out;
  // decode_utf8 moves pos forward itself, so the loop has no step of its own.
  for (size_t pos = 0; pos < utf8.size();) out.push_back(decode_utf8(utf8, pos));
  return out;
}

std::unique_ptr<re2::RE2> compile_regex(std::string_view expression) {
  re2::RE2::Options options;
  options.set_case_sensitive(false);
  // A bad expression is an ordinary outcome of typing; it is dropped, not logged.
  options.set_log_errors(false);
  auto re = std::make_unique<re2::RE2>(expression, options);
  if (!re->ok()) return nullptr;
  return re;
}

// A typed rule path without "." components and repeated separators. The
// subjects it is compared with come from listings, which never hold either, so
// a rule "/a/./b" would otherwise silently match nothing.
std::string drop_dot_components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  // "/a/./b//" gives the parts "a" and "b" and so "/a/b". A ".." is kept as an ordinary part. The
  // loop ends because pos becomes size + 1 after the last part.
  while (pos <= path.size()) {
    size_t end = std::min(path.find('/', pos), path.size());
    std::string_view part = path.substr(pos, end - pos);
    if (!part.empty() && part != ".") parts.push_back(part);
    pos = end + 1;
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 || path.starts_with('/')) out += '/';
    out += parts[i];
  }
  // "/" and "/./" leave no parts but still name the root, unlike a relative "./", which gives the
  // empty text.
  if (out.empty() && path.starts_with('/')) return std::string(1, '/');
  return out;
}

}  // namespace

RulePattern::RulePattern(const RulePattern& other)
    : kind_(other.kind_), text_(other.text_), chars_(other.chars_) {
  // An RE2 object cannot be copied, so the copy compiles the expression again with the same
  // options. This makes copying a regex rule much dearer than moving it.
  if (other.regex_) regex_ = std::make_unique<re2::RE2>(other.regex_->pattern(), other.regex_->options());
}

RulePattern& RulePattern::operator=(const RulePattern& other) {
  // The copy is complete before it is moved in, so a failure while copying leaves this pattern as
  // it was.
  if (this != &other) *this = RulePattern(other);
  return *this;
}

RulePattern::RulePattern(RulePattern&&) noexcept = default;
RulePattern& RulePattern::operator=(RulePattern&&) noexcept = default;
RulePattern::~RulePattern() = default;

bool RulePattern::is_path_rule() const {
  switch (kind_) {
    case RuleKind::ExactPath:
    case RuleKind::LiteralPath:
    case RuleKind::PathWildcard:
    case RuleKind::PathRegex:
      return true;
    default:
      return false;
  }
}

std::string_view literal_rule_form(std::string_view text) { return trim_trailing_slashes(text); }

// Backslashes are turned first, so that a trailing one is trimmed too: "/Home/Src\" becomes
// "/home/src".
std::string normalize_rule_subject(std::string_view path) {
  std::string slashed(path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::string lower = to_lower(slashed);
  lower.resize(trim_trailing_slashes(lower).size());
  return lower;
}

// The order of the tests matters. Prefixed forms come first and use the untrimmed text, so a "*"
// or outer space in their value stays literal; then come expressions, paths and names. nullopt
// means the text gives no usable rule.
std::optional<RulePattern> compile_rule_pattern(std::string_view text) {
  RulePattern p;
  auto decoded = [&](std::string_view prefix) { return decode_rule_value(text.substr(prefix.size())); };

  if (text.starts_with(kLiteralPathPrefix)) {
    auto value = decoded(kLiteralPathPrefix);
    if (!value) return std::nullopt;
    p.kind_ = RuleKind::LiteralPath;
    // A path of "." components names the same folder as the path without them.
    std::string path = value->starts_with('/') ? drop_dot_components(*value) : *value;
    p.text_ = std::string(literal_rule_form(path));
    return p;
  }
  // All three prefixes give the same kind, so the pattern no longer tells a folder name from a
  // file name.
  for (std::string_view prefix : {kLiteralNamePrefix, kFolderNamePrefix, kFileNamePrefix}) {
    if (text.starts_with(prefix)) {
      auto value = decoded(prefix);
      if (!value) return std::nullopt;
      p.kind_ = RuleKind::LiteralName;
      p.text_ = std::string(literal_rule_form(*value));
      return p;
    }
  }
  if (text.starts_with(kFolderStartsPrefix)) {
    auto value = decoded(kFolderStartsPrefix);
    // An empty prefix would match every name.
    if (!value || value->empty()) return std::nullopt;
    p.kind_ = RuleKind::Prefix;
    p.text_ = to_lower(*value);
    return p;
  }

  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;

  if (starts_with_ascii_ci(trimmed, "regex:")) {
    // Taken before the lower-casing below, which would change the meaning of an expression: \S
    // would become \s.
    std::string_view expression = trimmed.substr(6);
    p.regex_ = compile_regex(expression);
    if (!p.regex_) return std::nullopt;
    // A "/" anywhere in the expression makes it run on the whole path; "regex:\.bak$" has none and
    // sees only the name.
    p.kind_ = expression.find('/') != std::string_view::npos ? RuleKind::PathRegex : RuleKind::NameRegex;
    p.text_ = std::string(expression);
    return p;
  }

  std::string lower = to_lower(trimmed);
  size_t wild = std::count_if(lower.begin(), lower.end(), [](char c) { return c == '*' || c == '?'; });

  if (lower.find_first_of("/\\") != std::string::npos) {
    std::replace(lower.begin(), lower.end(), '\\', '/');
    std::string path = drop_dot_components(lower);
    // A relative rule of "." components alone names nothing.
    if (path.empty()) return std::nullopt;
    p.kind_ = wild > 0 ? RuleKind::PathWildcard : RuleKind::ExactPath;
    p.text_ = std::move(path);
    if (wild > 0) p.chars_ = to_chars(p.text_);
    return p;
  }

  // Moves p out, so its result has to be returned at once.
  auto name_wildcard = [&]() {
    p.kind_ = RuleKind::NameWildcard;
    p.text_ = lower;
    p.chars_ = to_chars(lower);
    return std::optional<RulePattern>(std::move(p));
  };

  if (wild == 0) {
    p.kind_ = RuleKind::ExactName;
    p.text_ = std::move(lower);
    return p;
  }
  // Caught before the shortcuts below, where "*" would turn into a Suffix with an empty text.
  if (lower.find_first_not_of('*') == std::string::npos) {
    p.kind_ = RuleKind::All;
    return p;
  }
  // From here on every counted wildcard is a "*".
  if (lower.find('?') != std::string::npos) return name_wildcard();
  // "*.tmp" becomes the suffix ".tmp" and "cache*" the prefix "cache", while "a*b" needs the full
  // wildcard match.
  if (wild == 1) {
    if (lower.front() == '*') {
      p.kind_ = RuleKind::Suffix;
      p.text_ = lower.substr(1);
      return p;
    }
    if (lower.back() == '*') {
      p.kind_ = RuleKind::Prefix;
      p.text_ = lower.substr(0, lower.size() - 1);
      return p;
    }
    return name_wildcard();
  }
  // "*old*" becomes the substring "old"; "*a*b" also has two stars but does not end in one.
  if (wild == 2 && lower.front() == '*' && lower.back() == '*') {
    std::string inner = lower.substr(1, lower.size() - 2);
    if (inner.find('*') == std::string::npos) {
      p.kind_ = RuleKind::Substring;
      p.text_ = std::move(inner);
      return p;
    }
  }
  return name_wildcard();
}

bool match_rule_pattern(const RulePattern& pattern, std::string_view name, std::string_view path,
                        std::string_view lower_name, std::string_view normalized_path) {
  const std::string& text = pattern.text();
  switch (pattern.kind()) {
    case RuleKind::ExactPath:
      return normalized_path == text;
    case RuleKind::LiteralPath:
      return literal_rule_form(path) == text;
    case RuleKind::LiteralName:
      return literal_rule_form(name) == text;
    case RuleKind::PathWildcard:
      return wildcard_match(pattern.chars(), normalized_path);
    case RuleKind::ExactName:
      return lower_name == text;
    case RuleKind::All:
      return true;
    case RuleKind::Suffix:
      return lower_name.ends_with(text);
    case RuleKind::Prefix:
      return lower_name.starts_with(text);
    case RuleKind::Substring:
      return lower_name.find(text) != std::string_view::npos;
    case RuleKind::NameWildcard:
      return wildcard_match(pattern.chars(), lower_name);
    case RuleKind::NameRegex:
      // PartialMatch finds the expression anywhere in the name, so "bak" also matches "bakery"
      // unless it is anchored.
      return re2::RE2::PartialMatch(lower_name, *pattern.regex());
    case RuleKind::PathRegex: {
      if (re2::RE2::PartialMatch(normalized_path, *pattern.regex())) return true;
      std::string backslashed(normalized_path);
      std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
      return re2::RE2::PartialMatch(backslashed, *pattern.regex());
    }
  }
  return false;
}

bool test_rule(const RulePattern& pattern, std::string_view name, std::string_view path) {
  // Prepares just the form that the kind reads and passes the other empty. A new path kind must be
  // added to the second group, or it would be tested against an empty path.
  switch (pattern.kind()) {
    case RuleKind::LiteralName:
    case RuleKind::LiteralPath:
    case RuleKind::All:
      return match_rule_pattern(pattern, name, path, {}, {});
    case RuleKind::ExactPath:
    case RuleKind::PathWildcard:
    case RuleKind::PathRegex:
      return match_rule_pattern(pattern, name, path, {}, normalize_rule_subject(path));
    default:
      return match_rule_pattern(pattern, name, path, to_lower(name), {});
  }
}

// The leading tag keeps kinds with equal texts apart: "tmp" gives "1:tmp" and "*tmp" gives
// "5:tmp". Expressions keep their typed case, so two that differ only in case have different keys.
std::string rule_key(const RulePattern& pattern) {
  const std::string& text = pattern.text();
  switch (pattern.kind()) {
    case RuleKind::ExactPath: return "0:" + text;
    case RuleKind::ExactName: return "1:" + text;
    case RuleKind::NameWildcard: return "2:" + text;
    case RuleKind::Suffix: return "5:" + text;
    case RuleKind::Prefix: return "6:" + text;
    case RuleKind::Substring: return "7:" + text;
    case RuleKind::PathWildcard: return "8:" + text;
    case RuleKind::NameRegex: return "9:" + text;
    case RuleKind::PathRegex: return "10:" + text;
    case RuleKind::All: return "all";
    case RuleKind::LiteralPath: return "literal-path:Unix:" + text;
    case RuleKind::LiteralName: return "literal-name:Unix:" + text;
  }
  return {};
}

}  // namespace nv
