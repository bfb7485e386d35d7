/*
 * Tests how rule text is compiled into a pattern, how a pattern is matched against a name and a
 * path, and which key it gets. Compiling picks a kind and a normalized text, or gives no value for
 * an unusable rule. Matching is checked through the matches helper, which compares the two entry
 * points on the same input. The remaining tests cover subject normalization, copying, and telling
 * path rules from name rules.
 */
#include "core/rules/rule_pattern.h"

#include <gtest/gtest.h>

#include "core/base/unicode.h"

namespace nv {
namespace {

// Gives readable names to failure messages. The switch has no default, so a compiler that warns
// about unhandled enum values can point out a new kind.
std::string kind_name(RuleKind k) {
  switch (k) {
    case RuleKind::ExactPath: return "ExactPath";
    case RuleKind::LiteralPath: return "LiteralPath";
    case RuleKind::LiteralName: return "LiteralName";
    case RuleKind::PathWildcard: return "PathWildcard";
    case RuleKind::ExactName: return "ExactName";
    case RuleKind::All: return "All";
    case RuleKind::Suffix: return "Suffix";
    case RuleKind::Prefix: return "Prefix";
    case RuleKind::Substring: return "Substring";
    case RuleKind::NameWildcard: return "NameWildcard";
    case RuleKind::NameRegex: return "NameRegex";
    case RuleKind::PathRegex: return "PathRegex";
  }
  return "?";
}

// Tests through test_rule and through match_rule_pattern with the subjects
// formed by hand; both roads must agree.
bool matches(const RulePattern& p, std::string_view name, std::string_view path) {
  // test_rule forms its own subjects, while match_rule_pattern is handed the lower-cased name and
  // the normalized path. A disagreement is reported without stopping the test, and the caller goes
  // on with the first answer.
  bool via_test = test_rule(p, name, path);
  bool via_match = match_rule_pattern(p, name, path, to_lower(name), normalize_rule_subject(path));
  EXPECT_EQ(via_test, via_match) << "rule " << p.text() << " on " << name << " / " << path;
  return via_test;
}

// A star at one end gives a suffix or prefix rule only if the rest has no wildcard: "*.tmp" is a
// suffix, but "**x" and "*?" stay wildcards. Plain and wildcard texts are lower-cased, while regex
// and literal texts keep their case. A separator turns a rule into a path rule.
TEST(CompileRulePattern, Kinds) {
  struct Case {
    const char* rule;
    const char* kind;
    const char* text;
  } cases[] = {
      {"node_modules", "ExactName", "node_modules"},
      {"  Node_Modules  ", "ExactName", "node_modules"},
      {"*.tmp", "Suffix", ".tmp"},
      {"~$*", "Prefix", "~$"},
      {"*cache*", "Substring", "cache"},
      {"a*b", "NameWildcard", "a*b"},
      {"**x", "NameWildcard", "**x"},
      {"*a*b*", "NameWildcard", "*a*b*"},
      {"***", "All", ""},
      {"*", "All", ""},
      {"?", "NameWildcard", "?"},
      {"*?", "NameWildcard", "*?"},
      {"/tmp/", "ExactPath", "/tmp"},
      {"\\", "ExactPath", "/"},
      {"/", "ExactPath", "/"},
      {"/*/cache", "PathWildcard", "/*/cache"},
      {"C:\\Temp", "ExactPath", "c:/temp"},
      {"/Data/X", "ExactPath", "/data/x"},
      {"REGEX:^a.b$", "NameRegex", "^a.b$"},
      {"regex:a/b", "PathRegex", "a/b"},
      {"Regex:", "NameRegex", ""},
      {"  regex:Ab  ", "NameRegex", "Ab"},
      {"folder-starts:2e", "Prefix", "."},
      {"folder-starts:5F", "Prefix", "_"},
      {"folder-name:4162", "LiteralName", "Ab"},
      {"file-name:612e747874", "LiteralName", "a.txt"},
      {"literal-name:78", "LiteralName", "x"},
      {"literal-path:2f746d702f", "LiteralPath", "/tmp"},
      {"literal-path:2f", "LiteralPath", "/"},
      {"ÄBC", "ExactName", "äbc"},
  };
  for (const auto& c : cases) {
    auto p = compile_rule_pattern(c.rule);
    ASSERT_TRUE(p.has_value()) << c.rule;
    EXPECT_EQ(kind_name(p->kind()), c.kind) << c.rule;
    EXPECT_EQ(p->text(), c.text) << c.rule;
  }
}

TEST(CompileRulePattern, Dropped) {
  // Hex items fail on an empty value, on digits that are not hex, on half a byte as in "4", and on
  // bytes that are not valid UTF-8. "./" and "./." fail because nothing is left once the dot
  // components are gone.
  for (const char* rule : {"", "   ", "regex:(", "regex:a[", "folder-starts:", "folder-starts:zz",
                           "folder-name:4", "literal-path:xyz", "file-name:ff", "literal-name:c3", "./", "./."}) {
    EXPECT_FALSE(compile_rule_pattern(rule).has_value()) << "'" << rule << "'";
  }
}

// Dropping "." components and doubled slashes lets a rule match paths written without them. This
// holds for literal and wildcard paths too, while a name such as .hidden that merely begins with a
// dot is kept.
TEST(CompileRulePattern, DotComponentsDroppedInRulePaths) {
  struct Case {
    const char* rule;
    const char* kind;
    const char* text;
  } cases[] = {
      {"/a/./b", "ExactPath", "/a/b"},
      {"/a/b/.", "ExactPath", "/a/b"},
      {"/./", "ExactPath", "/"},
      {"/a//b//", "ExactPath", "/a/b"},
      {"/a/../b", "ExactPath", "/a/../b"},  // ".." stays as written
      {"*/./cache", "PathWildcard", "*/cache"},
      {"\\a\\.\\b", "ExactPath", "/a/b"},
      {"/a/.hidden", "ExactPath", "/a/.hidden"},
      {"literal-path:2f612f2e2f62", "LiteralPath", "/a/b"},  // "/a/./b"
  };
  for (const auto& c : cases) {
    auto p = compile_rule_pattern(c.rule);
    ASSERT_TRUE(p.has_value()) << c.rule;
    EXPECT_EQ(kind_name(p->kind()), c.kind) << c.rule;
    EXPECT_EQ(p->text(), c.text) << c.rule;
  }
  auto p = compile_rule_pattern("/a/./b");
  EXPECT_TRUE(matches(*p, "b", "/a/b"));
  EXPECT_TRUE(matches(*p, "B", "/A/B/"));
}

TEST(TestRule, Matches) {
  struct Case {
    const char* rule;
    const char* name;
    const char* path;
    bool want;
  } cases[] = {
      {"node_modules", "Node_Modules", "/x/Node_Modules", true},
      {"node_modules", "node_modules2", "/x/node_modules2", false},
      {"*.tmp", "A.TMP", "/x/A.TMP", true},
      {"*.tmp", "a.tmpx", "/x/a.tmpx", false},
      {"~$*", "~$doc.docx", "/x/~$doc.docx", true},
      {"*cache*", "MyCacheDir", "/x/MyCacheDir", true},
      {"a*b", "aXYb", "/aXYb", true},
      {"a*b", "aXYbc", "/aXYbc", false},
      {"*a*b*", "xaybz", "/xaybz", true},
      {"***", "anything", "/anything", true},
      {"?", "x", "/x", true},
      {"?", "é", "/é", true},  // one character of two bytes
      {"?", "xy", "/xy", false},
      {"?", "", "/", false},
      {"/tmp/", "TMP", "/TMP", true},
      {"/tmp/", "tmp", "/tmp/", true},
      {"/tmp/", "a", "/tmp/a", false},
      {"\\", "", "/", true},
      {"/*/cache", "cache", "/home/cache", true},
      {"/*/cache", "cache", "/a/b/cache", true},
      {"/*/cache", "cache", "/cache", false},
      {"C:\\Temp", "Temp", "C:\\TEMP", true},
      {"REGEX:^a.b$", "AXB", "/AXB", true},
      {"REGEX:^a.b$", "AXBC", "/AXBC", false},
      {"regex:", "whatever", "/whatever", true},
      {"regex:a/b", "b", "/x/A/B", true},
      {"regex:^/home/[^/]+/tmp$", "tmp", "/home/u/TMP/", true},
      {"literal-path:2f746d70", "tmp", "/tmp", true},
      {"literal-path:2f746d70", "tmp", "/tmp/", true},
      {"literal-path:2f746d70", "TMP", "/TMP", false},
      {"literal-path:2f746d70", "a", "/tmp/a", false},
      {"folder-name:4162", "Ab", "/x/Ab", true},
      {"folder-name:4162", "ab", "/x/ab", false},
      {"folder-starts:2e", ".git", "/x/.git", true},
      {"folder-starts:2e", "git", "/x/git", false},
      {"ÄBC", "äbc", "/äbc", true},
  };
  for (const auto& c : cases) {
    auto p = compile_rule_pattern(c.rule);
    ASSERT_TRUE(p.has_value()) << c.rule;
    EXPECT_EQ(matches(*p, c.name, c.path), c.want) << c.rule << " on " << c.name << " at " << c.path;
  }
}

// After C++ escaping, the second alternative asks for a backslash followed by y at the end. The
// path /a/y has no backslash, so it can match only in a form written with backslashes. The slash
// in the first alternative is what makes this a path regex.
TEST(TestRule, PathRegexAlsoTriesBackslashes) {
  auto p = compile_rule_pattern("regex:/nothing|\\\\y$");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->kind(), RuleKind::PathRegex);
  EXPECT_TRUE(matches(*p, "y", "/a/y"));
  EXPECT_FALSE(matches(*p, "z", "/a/z"));
}

// Subjects are lower-cased, given forward slashes and stripped of trailing ones, but a path of
// slashes alone stays "/" and does not become empty. An empty subject stays empty.
TEST(NormalizeRuleSubject, Cases) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"/Home/U/", "/home/u"}, {"/", "/"}, {"\\", "/"}, {"C:\\Temp\\", "c:/temp"}, {"", ""}, {"//", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_rule_subject(c.in), c.want) << c.in;
}

// A key is a number for the kind followed by the normalized text, so "*.tmp" becomes "5:.tmp".
// Regex keys keep their case. Literal keys use a word and "Unix:" where the others have a number,
// and a rule that matches everything is simply "all".
TEST(RuleKey, Cases) {
  struct Case {
    const char* rule;
    const char* key;
  } cases[] = {
      {"/tmp", "0:/tmp"},
      {"Node_Modules", "1:node_modules"},
      {"a*b", "2:a*b"},
      {"*.tmp", "5:.tmp"},
      {"~$*", "6:~$"},
      {"*cache*", "7:cache"},
      {"/*/Cache", "8:/*/cache"},
      {"regex:AbC", "9:AbC"},
      {"regex:a/B", "10:a/B"},
      {"**", "all"},
      {"literal-path:2f54", "literal-path:Unix:/T"},
      {"folder-name:54", "literal-name:Unix:T"},
      {"folder-starts:2e", "6:."},
  };
  for (const auto& c : cases) {
    auto p = compile_rule_pattern(c.rule);
    ASSERT_TRUE(p.has_value()) << c.rule;
    EXPECT_EQ(rule_key(*p), c.key) << c.rule;
  }
}

TEST(RulePattern, CopiesAreDeep) {
  auto original = compile_rule_pattern("regex:^ab+c$");
  ASSERT_TRUE(original.has_value());
  RulePattern copy = *original;
  // Differing regex pointers show that the copy has a compiled regex of its own, which must go on
  // working after the original is reset.
  EXPECT_NE(copy.regex(), original->regex());
  original.reset();
  EXPECT_TRUE(matches(copy, "ABBC", "/ABBC"));
  EXPECT_FALSE(matches(copy, "AC", "/AC"));

  RulePattern assigned = *compile_rule_pattern("x");
  // Assignment has to replace the kind and the regex together, since the target was an exact name
  // rule with a text of its own.
  assigned = copy;
  EXPECT_EQ(assigned.kind(), RuleKind::NameRegex);
  EXPECT_TRUE(matches(assigned, "abc", "/abc"));
}

// Rules that look at the path are told from those that look at the name. A regex counts as a path
// rule as soon as its text has a slash, and a lone "*" counts as a name rule.
TEST(RulePattern, PathRules) {
  for (const char* rule : {"/a", "/a*", "regex:/a", "literal-path:2f"})
    EXPECT_TRUE(compile_rule_pattern(rule)->is_path_rule()) << rule;
  for (const char* rule : {"a", "a*", "regex:a", "folder-name:61", "*", "folder-starts:2e"})
    EXPECT_FALSE(compile_rule_pattern(rule)->is_path_rule()) << rule;
}

}  // namespace
}  // namespace nv
