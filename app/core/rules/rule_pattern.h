#pragma once
// One compiled exclusion rule.
//
// Every rule text (typed by the user, written by the program, or a preset) is
// compiled once into a RulePattern; every folder and file a scan, check or
// listing meets is then tested against the compiled patterns. The kind is
// chosen from the text:
//
//   "literal-path:HEX"                      LiteralPath  exact path, case significant
//   "literal-name:/folder-name:/file-name:" LiteralName  exact name, case significant
//   "folder-starts:HEX"                     Prefix       lower-cased name begins with it
//   "regex:EXPR" (prefix in any case)       NameRegex, or PathRegex when EXPR holds "/"
//   a text with "/" or "\"                  ExactPath, or PathWildcard with "*" or "?"
//   a text of "*" only                      All
//   "*x" / "x*" / "*x*"                     Suffix / Prefix / Substring
//   other texts with "*" or "?"             NameWildcard
//   any other text                          ExactName
//
// Non-literal kinds compare lower-cased names (full Unicode mapping) and
// normalised paths (normalize_rule_subject); their texts are stored
// lower-cased already. In typed path rules "." components and repeated "/"
// are dropped, so "/a/./b" and "/a//b" name "/a/b" (".." stays as written).
//
// Thread safety: a pattern is immutable after compiling; any number of threads
// may test one pattern at once. Copies are deep: a copied regular expression is
// compiled again, so workers holding copies never share its caches.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace nv {

enum class RuleKind : std::uint8_t {
  ExactPath,     // text: the normalised path equals it
  LiteralPath,   // style, text: the literal form of the path equals it
  LiteralName,   // style, text: the literal form of the name equals it
  PathWildcard,  // characters: the normalised path matches the wildcard
  ExactName,     // text: the lower-cased name equals it
  All,           // everything
  Suffix,        // text: the lower-cased name ends with it
  Prefix,        // text: the lower-cased name begins with it
  Substring,     // text: the lower-cased name contains it
  NameWildcard,  // characters: the lower-cased name matches the wildcard
  NameRegex,     // expression: finds a match in the lower-cased name
  PathRegex,     // expression: finds a match in the normalised path (or with "\" for "/")
};

// How literal paths compare; Unix is byte-exact with letter case significant.
enum class PathStyle : std::uint8_t { Unix };

class RulePattern {
 public:
  RulePattern(const RulePattern& other);
  RulePattern& operator=(const RulePattern& other);
  RulePattern(RulePattern&&) noexcept;
  RulePattern& operator=(RulePattern&&) noexcept;
  ~RulePattern();

  RuleKind kind() const { return kind_; }
  PathStyle style() const { return PathStyle::Unix; }
  // The text of the text kinds; the wildcard as UTF-8 for the wildcard kinds;
  // the expression as typed for the regular-expression kinds; empty for All.
  const std::string& text() const { return text_; }
  // The wildcard characters (wildcard kinds only).
  const std::u32string& chars() const { return chars_; }
  // The compiled expression (regular-expression kinds only).
  const re2::RE2* regex() const { return regex_.get(); }
  // Whether the pattern looks at the path rather than the name.
  bool is_path_rule() const;

 private:
  friend std::optional<RulePattern> compile_rule_pattern(std::string_view text);
  RulePattern() = default;

  RuleKind kind_ = RuleKind::All;
  std::string text_;
  std::u32string chars_;
  std::unique_ptr<re2::RE2> regex_;
};

// The pattern of one rule text, or nothing when the text is blank, a
// machine-made value does not decode, or a regular expression does not compile.
// Callers drop such a rule silently.
std::optional<RulePattern> compile_rule_pattern(std::string_view text);

// A path as the non-literal kinds see it: "\" turned into "/", lower-cased, and
// trailing "/" removed (a path made only of separators keeps one "/").
std::string normalize_rule_subject(std::string_view path);

// A name, path or decoded value as the literal kinds see it: trailing "/"
// removed (a text made only of "/" keeps one).
std::string_view literal_rule_form(std::string_view text);

// Whether the pattern matches the entry with this name and full path.
bool test_rule(const RulePattern& pattern, std::string_view name, std::string_view path);

// `test_rule` with the lower-cased name and the normalised path formed by the
// caller, for callers that test many patterns against one entry. A name-only
// caller may pass empty path texts when it only holds name rules.
bool match_rule_pattern(const RulePattern& pattern, std::string_view name, std::string_view path,
                        std::string_view lower_name, std::string_view normalized_path);

// The text that identifies a pattern when two rule sets are compared:
// "0:" ExactPath, "1:" ExactName, "2:" NameWildcard, "5:" Suffix, "6:" Prefix,
// "7:" Substring, "8:" PathWildcard, "9:" NameRegex, "10:" PathRegex, each
// followed by its text; "all"; "literal-path:Unix:" and "literal-name:Unix:"
// followed by the literal text.
std::string rule_key(const RulePattern& pattern);

}  // namespace nv
