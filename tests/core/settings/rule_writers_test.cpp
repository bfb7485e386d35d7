/*
 * Checks the functions that add one exclusion rule to a Settings record in memory. Each turns
 * plain input into the stored rule text and returns true only when it added a rule. Paths and
 * names are stored as hex behind a prefix, while extensions join a semicolon-separated field.
 */
#include "core/settings/rule_writers.h"

#include <gtest/gtest.h>

#include "core/rules/rule_texts.h"

namespace nv {
namespace {

using Items = std::vector<std::string>;

TEST(LiteralPathRule, AddsOnceAndSwitchesRulesOn) {
  Settings s;
  s.skip_rules_enabled = false;
  EXPECT_TRUE(literal_path_rule(s, "/home/u/Ab"));
  // The hex spells the path's bytes, 2f for the slash and 41 for the capital A, so letter case
  // survives.
  EXPECT_EQ(s.exclude_folders, Items{"literal-path:2f686f6d652f752f4162"});
  EXPECT_TRUE(s.skip_rules_enabled);
  s.skip_rules_enabled = false;
  EXPECT_FALSE(literal_path_rule(s, "/home/u/Ab"));
  EXPECT_EQ(s.exclude_folders.size(), 1u);
  EXPECT_TRUE(s.skip_rules_enabled) << "switched on also when the rule already exists";
}

TEST(ExtensionRule, Cases) {
  Settings s;
  EXPECT_TRUE(extension_rule(s, "*.TMP"));
  EXPECT_EQ(s.exclude_files, "*.TMP");
  EXPECT_FALSE(extension_rule(s, "tmp")) << "*.tmp equals *.TMP without regard to case";
  EXPECT_TRUE(extension_rule(s, ".log"));
  EXPECT_EQ(s.exclude_files, "*.TMP;*.log");
  // Stars and dots in front are dropped before one "*." is put back, so *.*.gz is stored as *.gz.
  EXPECT_TRUE(extension_rule(s, "*.*.gz"));
  EXPECT_EQ(s.exclude_files, "*.TMP;*.log;*.gz");

  // A semicolon or comma would split the item, and "..." has nothing left once its dots are
  // dropped.
  for (const char* refused : {"a/b", "", "...", "*.", "a;b", "a,b", "a*", "a?", "a\"", "a\\b", "a|b", "a\nb", "a\rb"}) {
    Settings t;
    t.skip_rules_enabled = false;
    EXPECT_FALSE(extension_rule(t, refused)) << refused;
    EXPECT_EQ(t.exclude_files, "") << refused;
    EXPECT_FALSE(t.skip_rules_enabled) << "nothing changes for " << refused;
  }
}

TEST(ExtensionRule, BlankFieldGetsNoLeadingSeparator) {
  Settings s;
  // Spaces alone count as an empty field, so *.bak must not follow a separator.
  s.exclude_files = "   ";
  EXPECT_TRUE(extension_rule(s, "bak"));
  EXPECT_EQ(split_rule_items(s.exclude_files), Items{"*.bak"});
}

TEST(NameRule, FolderAndFile) {
  Settings s;
  EXPECT_TRUE(name_rule(s, "ab", /*folder=*/true));
  EXPECT_FALSE(name_rule(s, "ab", /*folder=*/true));
  EXPECT_EQ(s.exclude_folders, Items{"folder-name:6162"});

  s.exclude_files = "*.tmp";
  EXPECT_TRUE(name_rule(s, "a.txt", /*folder=*/false));
  EXPECT_EQ(s.exclude_files, "*.tmp;file-name:612e747874");
  EXPECT_FALSE(name_rule(s, "a.txt", /*folder=*/false));
  EXPECT_TRUE(name_rule(s, "A.txt", /*folder=*/false)) << "names compare exactly";
}

TEST(FolderStartsRule, OnlyMarkers) {
  Settings s;
  s.skip_rules_enabled = false;
  EXPECT_FALSE(folder_starts_rule(s, "a"));
  EXPECT_FALSE(folder_starts_rule(s, ".."));
  EXPECT_TRUE(s.exclude_folders.empty());
  EXPECT_FALSE(s.skip_rules_enabled);

  EXPECT_TRUE(folder_starts_rule(s, "."));
  EXPECT_EQ(s.exclude_folders, Items{"folder-starts:2e"});
  EXPECT_EQ(rule_display_text(s.exclude_folders[0]), ".*");
  EXPECT_FALSE(folder_starts_rule(s, "."));
  // Together with the dot added above, these four make the five rules counted next.
  for (const char* m : {"#", "$", "_", "~"}) EXPECT_TRUE(folder_starts_rule(s, m)) << m;
  EXPECT_EQ(s.exclude_folders.size(), 5u);
}

}  // namespace
}  // namespace nv
