// The Exclusions page's edits of exclude_files and the pending rule.
#include "ui/dialogs/preferences/exclusions_model.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

using Items = std::vector<std::string>;

TEST(SplitRuleList, CutsOutsideQuotesKeepsQuotesAndDropsBlanks) {
  struct Case {
    const char* text;
    Items items;
  };
  const Case cases[] = {
      {"", {}},
      {"  ; ,, ", {}},
      {"*.tmp;*.bak", {"*.tmp", "*.bak"}},
      {" *.tmp , thumbs.db ;", {"*.tmp", "thumbs.db"}},
      {"\"a;b\",c", {"\"a;b\"", "c"}},
      {"\"open;x", {"\"open;x"}},  // an unclosed quote runs to the end
      {"a\"b;c\"d;e", {"a\"b;c\"d", "e"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_rule_list(c.text), c.items) << c.text;
}

TEST(ExcludeFiles, PatternsAndMachineMadeRulesRecombine) {
  const std::string stored = "*.tmp;literal-path:2f612f62;*.log";
  EXPECT_EQ(pattern_field_text(stored), "*.tmp;*.log");
  const ExcludeFilesParts parts = exclude_files_parts(stored);
  EXPECT_EQ(parts.machine, (Items{"literal-path:2f612f62"}));
  EXPECT_EQ(exclude_files_with_patterns(stored, "*.tmp;*.log;*.iso"), "*.tmp;*.log;*.iso;literal-path:2f612f62");
  // "," separators show as ";" at once and are stored so after an edit.
  EXPECT_EQ(pattern_field_text("a.txt, b.txt"), "a.txt;b.txt");
  EXPECT_EQ(exclude_files_with_patterns("a.txt, b.txt", "a.txt;b.txt;"), "a.txt;b.txt");
  // A separator inside quotes stays one item.
  EXPECT_EQ(exclude_files_with_patterns("", "\"x;y\";z"), "\"x;y\";z");
  // Removing a rule that occurs twice removes the first only.
  EXPECT_EQ(exclude_files_without("literal-name:61;*.a;literal-name:61", "literal-name:61"), "*.a;literal-name:61");
}

TEST(PendingRule, AddingFollowsKindAndBlanks) {
  struct Case {
    const char* what;
    std::string rule;
    std::uint8_t kind;
    std::string files_before;
    std::string files_after;
    Items folders_after;
    bool enables;
  };
  const Case cases[] = {
      {"blank adds nothing", "   ", 0, "*.tmp", "*.tmp", {}, false},
      {"after a pattern", " *.bak ", 0, "*.tmp", "*.tmp;*.bak", {}, true},
      {"into an empty text", "*.bak", 0, "", "*.bak", {}, true},
      {"after blanks", "*.bak", 0, "  ", "  *.bak", {}, true},
      {"a folder rule", " Build ", 1, "*.tmp", "*.tmp", {"Build"}, true},
  };
  for (const Case& c : cases) {
    Settings s = default_settings();
    s.skip_rules_enabled = false;
    s.exclude_files = c.files_before;
    std::optional<std::string> pending = c.rule;
    EXPECT_FALSE(add_pending_rule(s, pending, c.kind)) << c.what;
    EXPECT_FALSE(pending) << c.what;
    EXPECT_EQ(s.exclude_files, c.files_after) << c.what;
    EXPECT_EQ(s.exclude_folders, c.folders_after) << c.what;
    EXPECT_EQ(s.skip_rules_enabled, c.enables) << c.what;
  }
}

// A folder rule holding "|" would be cut in two by the settings file, and a
// text that is not UTF-8 would come back as another one: refused, kept pending.
TEST(PendingRule, TextsTheSettingsFileCannotKeepAreRefused) {
  for (std::string bad : {std::string("a|b"), std::string("bad\xff")}) {
    Settings s = default_settings();
    std::optional<std::string> pending = bad;
    const std::optional<std::string> refusal = add_pending_rule(s, pending, 1);
    EXPECT_TRUE(refusal);
    EXPECT_EQ(pending, bad);
    EXPECT_TRUE(s.exclude_folders.empty());
  }
  Settings s = default_settings();
  std::optional<std::string> pending = "a|b";
  EXPECT_FALSE(add_pending_rule(s, pending, 0)) << "a file pattern may hold \"|\"";
  EXPECT_EQ(s.exclude_files, "a|b");
}

}  // namespace
}  // namespace nv
