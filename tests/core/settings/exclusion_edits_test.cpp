/*
 * Checks that an exclusion request becomes rules in a copy of the settings, together with the
 * texts to report and the source roots it touches, and that undo removes those rules again. Undo
 * takes three states: the current settings, those before the addition and those right after it.
 * What the addition changed is the difference between the last two, and only that is taken out of
 * the current state, so edits made in between survive.
 */
#include "core/settings/exclusion_edits.h"

#include <gtest/gtest.h>

#include "core/rules/rule_texts.h"

namespace nv {
namespace {

using Items = std::vector<std::string>;

// The prefix comes from the shared constant, so only the test that spells out "literal-path:2f"
// pins its actual text.
std::string literal(std::string_view path) { return std::string(kLiteralPathPrefix) + hex_encode(path); }

ExclusionAddition add(const Settings& s, ExclusionRequestKind kind, std::vector<ExcludedItem> items,
                      std::vector<std::string> sources = {}, std::string value = {}) {
  return add_exclusion_rules(clone_settings(s), ExclusionRequest{kind, std::move(value)}, items, sources);
}

TEST(AddExclusionRules, TwoFilesOfOneFolderGiveOneFolderRule) {
  auto a = add(Settings{}, ExclusionRequestKind::folder_path,
               {{"/home/u/docs/a.txt", false}, {"/home/u/docs/b.txt", false}});
  EXPECT_EQ(a.settings.exclude_folders, Items{literal("/home/u/docs")});
  EXPECT_EQ(a.excluded_texts, Items{"/home/u/docs"});
  EXPECT_TRUE(a.source_roots.empty());
}

TEST(AddExclusionRules, FolderPathTakesFoldersAndParentsOnce) {
  // "/a/b/f" contributes its parent "/a/b", which is already there, "/top" contributes "/", and
  // "noslash" has no parent and adds nothing.
  auto a = add(Settings{}, ExclusionRequestKind::folder_path,
               {{"/a/b", true}, {"/a/b/", true}, {"/a/b/f", false}, {"/top", false}, {"noslash", false}, {"/c", true}});
  EXPECT_EQ(a.excluded_texts, (Items{"/a/b", "/", "/c"})) << "trailing separators compare equal; a file below / has /";
  EXPECT_EQ(a.settings.exclude_folders, (Items{literal("/a/b"), literal("/"), literal("/c")}));
}

TEST(AddExclusionRules, RootFolderIsReportedAsSourceRoot) {
  // No sources are passed, so "/" is reported for being a root itself, not for matching a source.
  auto a = add(Settings{}, ExclusionRequestKind::folder_path, {{"/", true}});
  EXPECT_EQ(a.settings.exclude_folders, Items{"literal-path:2f"});
  EXPECT_EQ(a.source_roots, Items{"/"});
}

TEST(AddExclusionRules, SourceRootsCompareWithoutTrailingSlash) {
  std::vector<std::string> sources{"/home/u/", "/mnt"};
  // Only equality counts: "/home/u/x" lies inside a source but is not reported. The result keeps
  // the item's spelling, hence "/mnt/" although the source is "/mnt".
  auto a = add(Settings{}, ExclusionRequestKind::folder_path, {{"/home/u", true}, {"/home/u/x", true}, {"/mnt/", true}},
               sources);
  EXPECT_EQ(a.source_roots, (Items{"/home/u", "/mnt/"}));
}

TEST(AddExclusionRules, NamesOnceInOrderOfFirstAppearance) {
  // File rules go into the single string exclude_files, folder rules into the list
  // exclude_folders.
  auto a = add(Settings{}, ExclusionRequestKind::name,
               {{"/x/a.txt", false}, {"/y/a.txt", false}, {"/y/node_modules/", true}, {"/", true}});
  EXPECT_EQ(a.settings.exclude_files, "file-name:" + hex_encode("a.txt"));
  EXPECT_EQ(a.settings.exclude_folders, Items{"folder-name:" + hex_encode("node_modules")});
  EXPECT_EQ(a.excluded_texts, (Items{"a.txt", "node_modules"}));
  EXPECT_EQ(a.source_roots, Items{"/"}) << "the root is a source root and has no name";
}

TEST(AddExclusionRules, ExistingExtensionAddsNothingButIsReported) {
  Settings s;
  s.exclude_files = "*.tmp";
  // "TMP" finds the existing "*.tmp" because case is ignored, yet the reported text keeps the case
  // of the request.
  auto a = add(s, ExclusionRequestKind::extension, {}, {}, "TMP");
  EXPECT_EQ(a.settings, s);
  EXPECT_EQ(a.excluded_texts, Items{"*.TMP"});
}

TEST(AddExclusionRules, RefusedExtensionStillReportsItsText) {
  auto a = add(Settings{}, ExclusionRequestKind::extension, {}, {}, "a;b");
  EXPECT_EQ(a.settings, Settings{});
  EXPECT_EQ(a.excluded_texts, Items{"*.a;b"});
}

TEST(AddExclusionRules, FolderStartAndCustomRule) {
  Settings off;
  off.skip_rules_enabled = false;
  // Adding a rule also switches skip_rules_enabled on. A refused start or a custom_rule request
  // leaves the settings equal to the input, switch included.
  auto a = add(off, ExclusionRequestKind::folder_start, {}, {}, "~");
  EXPECT_EQ(a.settings.exclude_folders, Items{"folder-starts:7e"});
  EXPECT_TRUE(a.settings.skip_rules_enabled);
  EXPECT_EQ(a.excluded_texts, Items{"~*"});

  // A single letter is refused as a folder start, while the single "~" above is accepted.
  auto refused = add(off, ExclusionRequestKind::folder_start, {}, {}, "a");
  EXPECT_EQ(refused.settings, off);
  EXPECT_EQ(refused.excluded_texts, Items{"a*"});

  auto custom = add(off, ExclusionRequestKind::custom_rule, {{"/a", true}});
  EXPECT_EQ(custom.settings, off);
  EXPECT_TRUE(custom.excluded_texts.empty());
  EXPECT_TRUE(custom.source_roots.empty());
}

TEST(IsDriveRoot, Cases) {
  struct Case {
    std::string_view path;
    bool want;
  };
  // Blank and slash-only texts count as roots. A drive needs a letter, so "1:" fails. A network
  // root is exactly server plus share: one part is too few, a third is too many, and an empty
  // server name does not count.
  const Case cases[] = {
      {"/", true},          {"//", true},         {"  /  ", true},    {"", true},
      {"/home", false},     {"a", false},         {"C:", true},       {"c:\\", true},
      {"1:", false},        {"\\\\srv\\share", true}, {"//srv/share/", true}, {"\\\\srv", false},
      {"\\\\srv\\share\\x", false}, {"\\\\\\share", false}, {"/mnt/data", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_drive_root(c.path), c.want) << "'" << c.path << "'";
}

TEST(UndoExclusionSettings, KeepsLaterUnrelatedRules) {
  Settings before;
  before.exclude_folders = {"build"};
  Settings after = add(before, ExclusionRequestKind::folder_path, {{"/a/b", true}}).settings;
  Settings current = clone_settings(after);
  // The current list is now "/later/rule", "build" and the added rule; undo must drop just the
  // last one.
  current.exclude_folders.insert(current.exclude_folders.begin(), "/later/rule");
  current.dark_mode = true;

  Settings undone = undo_exclusion_settings(current, before, after);
  EXPECT_EQ(undone.exclude_folders, (Items{"/later/rule", "build"}));
  EXPECT_TRUE(undone.dark_mode) << "unrelated fields keep their current value";
}

TEST(UndoExclusionSettings, QuotedFileItemSurvivesUnchangedInMeaning) {
  Settings before;
  before.exclude_files = "\"a;b.txt\", *.log";
  Settings after = add(before, ExclusionRequestKind::extension, {}, {}, "tmp").settings;
  // Removing a file rule rebuilds the text from its items, so ", " becomes ";". The quotes have to
  // stay, or "a;b.txt" would be read as two items.
  Settings undone = undo_exclusion_settings(after, before, after);
  EXPECT_EQ(split_rule_items(undone.exclude_files), (Items{"a;b.txt", "*.log"}));
  EXPECT_EQ(undone.exclude_files, "\"a;b.txt\";*.log");
}

TEST(UndoExclusionSettings, UntouchedFileTextStaysAsWritten) {
  Settings before;
  before.exclude_files = "*.log ,  *.bak";
  Settings after = add(before, ExclusionRequestKind::folder_path, {{"/a", true}}).settings;
  // The addition touched folders only, so the file text is not rebuilt and its odd spacing stays.
  Settings undone = undo_exclusion_settings(after, before, after);
  EXPECT_EQ(undone.exclude_files, "*.log ,  *.bak");
  EXPECT_TRUE(undone.exclude_folders.empty());
}

TEST(UndoExclusionSettings, SkipRulesSwitch) {
  Settings on;
  Settings after_on = add(on, ExclusionRequestKind::name, {{"/a/x", true}}).settings;
  EXPECT_TRUE(undo_exclusion_settings(after_on, on, after_on).skip_rules_enabled) << "it was on before";

  Settings off;
  off.skip_rules_enabled = false;
  Settings after_off = add(off, ExclusionRequestKind::name, {{"/a/x", true}}).settings;
  // Without this check the next expectation would also pass if the addition had never turned the
  // switch on.
  ASSERT_TRUE(after_off.skip_rules_enabled);
  EXPECT_FALSE(undo_exclusion_settings(after_off, off, after_off).skip_rules_enabled)
      << "the exclusion switched it on";

  Settings changed_since = clone_settings(after_off);
  changed_since.skip_rules_enabled = false;
  Settings kept = undo_exclusion_settings(changed_since, off, after_off);
  EXPECT_FALSE(kept.skip_rules_enabled);
}

TEST(UndoExclusionSettings, RuleMovedSinceIsStillRemoved) {
  Settings before;
  before.exclude_folders = {"a", "b"};
  Settings after = add(before, ExclusionRequestKind::folder_path, {{"/x", true}}).settings;
  Settings current = clone_settings(after);
  // The list goes from a, b, rule to rule, b, a. Undo has to find the rule by value, since
  // removing the third item would drop "a".
  std::reverse(current.exclude_folders.begin(), current.exclude_folders.end());
  EXPECT_EQ(undo_exclusion_settings(current, before, after).exclude_folders, (Items{"b", "a"}));
}

}  // namespace
}  // namespace nv
