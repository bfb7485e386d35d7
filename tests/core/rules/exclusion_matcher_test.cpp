/*
 * Tests how settings become a matcher and how the matcher answers for folders and files. A folder
 * is excluded when it or one of its ancestors matches a custom or preset folder rule. A file is
 * excluded by a file rule, by an include-only list it does not match, or by an excluded parent
 * folder. Rule lists are compared through rule_key strings, whose leading number tells the kind of
 * rule. Later tests cover the legacy matcher, hold the folder walk against a slow reference, and
 * ask about whole paths directly from settings.
 */
#include "core/rules/exclusion_matcher.h"
#include "core/settings/settings_matcher.h"

#include <gtest/gtest.h>

#include "core/rules/presets.h"
#include "core/base/user_folders.h"
#include "core/settings/test_env.h"

namespace nv {
namespace {

using Items = std::vector<std::string>;

// Turns rules into their keys so that a list can be compared with plain strings, order included,
// and printed when it differs.
std::vector<std::string> keys(const std::vector<RulePattern>& rules) {
  std::vector<std::string> out;
  for (const auto& r : rules) out.push_back(rule_key(r));
  return out;
}

// The key prefix 0 marks an exact path and 1 an exact name, so the first preset is tied to the
// home folder while the last matches a folder called .next anywhere.
TEST(ExclusionMatcher, DefaultsHoldThePresets) {
  ExclusionMatcher m = build_exclusion_matcher(default_settings(), "/home/u");
  EXPECT_EQ(m.preset_folder_rules.size(), 21u);
  EXPECT_TRUE(m.preset_file_rules.empty());
  EXPECT_TRUE(m.folder_rules.empty());
  EXPECT_TRUE(m.file_rules.empty());
  EXPECT_TRUE(m.include_only_rules.empty());
  EXPECT_EQ(rule_key(m.preset_folder_rules.front()), "0:/home/u/.cache");
  EXPECT_EQ(rule_key(m.preset_folder_rules.back()), "1:.next");

  // The negative rows guard the edges of path rules: /home/u/.local is the parent of a preset and
  // stays included, and /tmpfiles shares its first letters with /tmp but is a different component.
  struct Case {
    const char* name;
    const char* path;
    bool want;
  } cases[] = {
      {"y", "/tmp/x/y", true},
      {".cache", "/home/u/.cache", true},
      {"a", "/home/u/src/node_modules/a", true},
      {"lost+found", "/lost+found", true},
      {"proc", "/proc", true},
      {".config", "/home/u/.config", true},
      {"share", "/home/u/.local/share", true},
      {"local", "/home/u/.local", false},
      {"tmpfiles", "/tmpfiles", false},
      {"docs", "/home/u/docs", false},
      {"u", "/home/u", false},
      {"", "/", false},
      {"Target", "/src/Target", true},  // developer folders by name, any case
  };
  for (const auto& c : cases) EXPECT_EQ(is_folder_excluded(m, c.name, c.path), c.want) << c.path;
}

TEST(ExclusionMatcher, PresetGroupsSwitchSeparately) {
  Settings s;
  s.preset_temporary = false;
  s.skip_build_folders = false;
  ExclusionMatcher m = build_exclusion_matcher(s, "/home/u");
  EXPECT_EQ(m.preset_folder_rules.size(), 10u);
  EXPECT_FALSE(is_folder_excluded(m, "tmp", "/tmp"));
  EXPECT_FALSE(is_folder_excluded(m, "node_modules", "/x/node_modules"));
  EXPECT_TRUE(is_folder_excluded(m, "sys", "/sys"));
  EXPECT_TRUE(is_folder_excluded(m, ".var", "/home/u/.var"));
}

// With no home to be found, the home presets are anchored under a placeholder folder, so they stay
// full path rules and keep their places in the list: .cache at index 0 and .config at index 5.
TEST(ExclusionMatcher, NoHomeNamesNothingReal) {
  SettingsEnvironment env;  // no HOME and nothing in the password database
  EXPECT_EQ(home_placeholder_for(env), "/nonexistent");
  ExclusionMatcher m = build_exclusion_matcher(default_settings(), home_placeholder_for(env));
  EXPECT_EQ(rule_key(m.preset_folder_rules[0]), "0:/nonexistent/.cache");
  EXPECT_EQ(rule_key(m.preset_folder_rules[5]), "0:/nonexistent/.config");
}

// The overload without a home argument takes the home folder from HOME, so the variable has to be
// set before the matcher is built.
TEST(ExclusionMatcher, HomeComesFromTheEnvironment) {
  testing::ScopedEnv home("HOME", "/srv/someone");
  ExclusionMatcher m = build_exclusion_matcher(default_settings());
  EXPECT_EQ(rule_key(m.preset_folder_rules[0]), "0:/srv/someone/.cache");
  EXPECT_TRUE(is_folder_excluded(m, "x", "/srv/someone/.cache/x"));
}

TEST(ExclusionMatcher, CustomRulesOnlyWhenEnabled) {
  Settings s;
  // Two of the four items survive: file-name belongs to the file list, and "regex:(" does not
  // compile. An item that is dropped leaves the others working.
  s.exclude_folders = {"build", "file-name:6162", "regex:(", "/data"};
  // The text is split at semicolons and the blanks around items are ignored. Both folder items are
  // dropped here, which leaves the suffix rule alone.
  s.exclude_files = "*.log; folder-name:6162; folder-starts:2e";
  s.only_files = "*.pdf";
  ExclusionMatcher on = build_exclusion_matcher(s, "/home/u");
  EXPECT_EQ(keys(on.folder_rules), (Items{"1:build", "0:/data"}));
  EXPECT_EQ(keys(on.file_rules), Items{"5:.log"});
  EXPECT_EQ(keys(on.include_only_rules), Items{"5:.pdf"});

  // The switch empties the three custom lists when the matcher is built, so the queries need no
  // check of their own.
  s.skip_rules_enabled = false;
  ExclusionMatcher off = build_exclusion_matcher(s, "/home/u");
  EXPECT_TRUE(off.folder_rules.empty());
  EXPECT_TRUE(off.file_rules.empty());
  EXPECT_TRUE(off.include_only_rules.empty());
  EXPECT_EQ(off.preset_folder_rules.size(), 21u);
  EXPECT_FALSE(is_folder_excluded(off, "build", "/x/build"));
  EXPECT_FALSE(is_file_excluded(off, "a.log", "/x/a.log"));
  EXPECT_TRUE(is_folder_excluded(off, "tmp", "/tmp")) << "presets still apply";
}

// A file must match an include-only rule to stay, and the comparison ignores case, so c.PDF passes
// "*.pdf". Folders are not held to the list, as otherwise /a would be skipped along with the PDF
// files inside it.
TEST(ExclusionMatcher, IncludeOnlyRulesApplyToFiles) {
  Settings s;
  s.only_files = "*.pdf";
  ExclusionMatcher m = build_exclusion_matcher(s, "/home/u");
  EXPECT_TRUE(is_file_excluded(m, "b.txt", "/a/b.txt"));
  EXPECT_FALSE(is_file_excluded(m, "c.PDF", "/a/c.PDF"));
  EXPECT_FALSE(is_folder_excluded(m, "a", "/a"));
  EXPECT_FALSE(is_folder_excluded(m, "x.txt", "/a/x.txt"));

  s.only_files = "";
  m = build_exclusion_matcher(s, "/home/u");
  EXPECT_FALSE(is_file_excluded(m, "b.txt", "/a/b.txt")) << "an empty include-only list excludes nothing";
}

// The rule matches /data itself, and deeper items are caught because /data is among their
// ancestors. Comparison is by whole component, so /database is a different folder, and /data2/data
// is not caught by its last name since the rule is about a path.
TEST(ExclusionMatcher, PathRuleCoversItsTree) {
  Settings s;
  s.exclude_folders = {"/data"};
  ExclusionMatcher m = build_exclusion_matcher(s, "/home/u");
  EXPECT_TRUE(is_folder_excluded(m, "data", "/data"));
  EXPECT_TRUE(is_folder_excluded(m, "data", "/data/"));
  EXPECT_TRUE(is_folder_excluded(m, "x", "/data/x"));
  EXPECT_TRUE(is_file_excluded(m, "y.txt", "/data/x/y.txt"));
  EXPECT_FALSE(is_folder_excluded(m, "database", "/database"));
  EXPECT_FALSE(is_file_excluded(m, "data", "/data2/data"));
}

TEST(ExclusionMatcher, GreekSigmaInAnyPosition) {
  // Rules, names and paths lower-case alike: a capital sigma is σ wherever it
  // stands and a final sigma counts as σ.
  Settings s;
  s.exclude_folders = {"*ΟΔΟΣ*", "/data/ΣΊΣΥΦΟΣ"};
  s.exclude_files = "οδος.txt";
  ExclusionMatcher m = build_exclusion_matcher(s, "/home/u");
  EXPECT_TRUE(is_folder_excluded(m, "ΟΔΟΣ.old", "/x/ΟΔΟΣ.old"));
  EXPECT_TRUE(is_folder_excluded(m, "ΟΔΟΣ", "/x/ΟΔΟΣ"));
  EXPECT_TRUE(is_folder_excluded(m, "το οδος", "/x/το οδος"));
  // The file rule does not match a file called "a"; this one is excluded through its parent
  // folder, which the substring rule matches.
  EXPECT_TRUE(is_file_excluded(m, "a", "/x/ΟΔΟΣ.old/a"));
  EXPECT_TRUE(is_folder_excluded(m, "ΣΊΣΥΦΟΣ", "/data/ΣΊΣΥΦΟΣ"));
  // The path rule holds in either case for both alphabets, and again covers what lies below the
  // folder.
  EXPECT_TRUE(is_folder_excluded(m, "x", "/DATA/σίσυφος/x"));
  EXPECT_TRUE(is_file_excluded(m, "ΟΔΟΣ.TXT", "/y/ΟΔΟΣ.TXT"));
  // One letter short of the rule, so folding the sigma forms together must not make the match any
  // looser.
  EXPECT_FALSE(is_folder_excluded(m, "ΟΔΟ", "/x/ΟΔΟ"));
}

// The same item is dropped from the file list but works in the folder list. The hex digits 6162
// stand for the name ab, and a file in that folder is excluded through its parent.
TEST(ExclusionMatcher, MachineMadeItemsBelongToTheirField) {
  Settings s;
  s.exclude_files = "folder-name:6162";
  ExclusionMatcher files_only = build_exclusion_matcher(s, "/home/u");
  EXPECT_TRUE(files_only.file_rules.empty());
  EXPECT_FALSE(is_folder_excluded(files_only, "ab", "/x/ab"));

  s.exclude_files.clear();
  s.exclude_folders = {"folder-name:6162"};
  ExclusionMatcher folders = build_exclusion_matcher(s, "/home/u");
  EXPECT_TRUE(is_folder_excluded(folders, "ab", "/x/ab"));
  EXPECT_FALSE(is_folder_excluded(folders, "AB", "/x/AB")) << "machine-made names are exact";
  EXPECT_TRUE(is_file_excluded(folders, "f", "/x/ab/f"));
}

// The two kinds of item differ in case handling: "*.log" also takes A.LOG, while the hex form
// takes a.txt and refuses A.txt.
TEST(ExclusionMatcher, FileRules) {
  Settings s;
  s.exclude_files = "*.log;file-name:612e747874";
  ExclusionMatcher m = build_exclusion_matcher(s, "/home/u");
  EXPECT_TRUE(is_file_excluded(m, "A.LOG", "/x/A.LOG"));
  EXPECT_TRUE(is_file_excluded(m, "a.txt", "/x/a.txt"));
  EXPECT_FALSE(is_file_excluded(m, "A.txt", "/x/A.txt"));
  EXPECT_FALSE(is_folder_excluded(m, "x.log", "/x.log")) << "file rules never exclude folders";
  EXPECT_TRUE(is_file_excluded(m, "f", "/tmp/f")) << "the parent /tmp is a preset";
}

TEST(ExclusionMatcher, ExcludedRootHoldsItsFiles) {
  // A file directly in an excluded root has that root as its parent.
  Settings s;
  s.exclude_folders = {"literal-path:2f"};
  ExclusionMatcher m = build_exclusion_matcher(s, "/home/u");
  EXPECT_TRUE(is_folder_excluded(m, "", "/"));
  EXPECT_TRUE(is_file_excluded(m, "a.txt", "/a.txt"));
  // The root is an ancestor of every absolute path, so excluding it excludes /a/b as well.
  EXPECT_TRUE(is_folder_excluded(m, "b", "/a/b"));
}

// Both kinds of slash end a component, even mixed in one path. "/a/x\\b\\c" has the ancestor x and
// is excluded, whereas in "/a/xb\\c" the component is xb and the name rule does not match.
TEST(ExclusionMatcher, BackslashSeparatesAncestors) {
  Settings s;
  s.exclude_folders = {"x"};
  ExclusionMatcher m = build_exclusion_matcher(s, "/home/u");
  EXPECT_TRUE(is_folder_excluded(m, "c", "/a/x\\b\\c"));
  EXPECT_TRUE(is_file_excluded(m, "f", "/a\\x\\f"));
  EXPECT_FALSE(is_folder_excluded(m, "c", "/a/xb\\c"));
}

// A relative path has ancestors too: a/b lies in a. The walk must also end properly when there is
// no parent, as for "b" and the empty path, and doubled or trailing slashes must not hide a
// component.
TEST(ExclusionMatcher, RelativeAndOddPaths) {
  Settings s;
  s.exclude_folders = {"a"};
  ExclusionMatcher m = build_exclusion_matcher(s, "/home/u");
  EXPECT_TRUE(is_folder_excluded(m, "b", "a/b"));
  EXPECT_FALSE(is_folder_excluded(m, "b", "b"));
  EXPECT_FALSE(is_folder_excluded(m, "", ""));
  EXPECT_TRUE(is_folder_excluded(m, "b", "//a//b//"));
}

// The legacy matcher puts the custom folder first and the 27 legacy build folders after it, which
// gives 28 rules, all in folder_rules. The preset list stays empty, so /tmp is not excluded here.
TEST(LegacyMatcher, DeveloperSwitchFromTheFingerprint) {
  Settings s;
  s.exclude_folders = {"custom"};
  s.legacy_exclusion_fingerprint = "v1|true|true|||true|false|false|custom||";
  ExclusionMatcher on = build_legacy_exclusion_matcher(s);
  EXPECT_TRUE(on.preset_folder_rules.empty());
  ASSERT_EQ(on.folder_rules.size(), 28u);
  EXPECT_EQ(rule_key(on.folder_rules[0]), "1:custom");
  EXPECT_EQ(rule_key(on.folder_rules[1]), "1:node_modules");
  EXPECT_EQ(rule_key(on.folder_rules[27]), "8:*/appdata/local/temp");
  EXPECT_TRUE(is_folder_excluded(on, "x", "/home/u/.cargo/registry/x"));
  EXPECT_FALSE(is_folder_excluded(on, "tmp", "/tmp"));

  // The first field after v1 is the developer switch. It outranks skip_build_folders, which is on
  // by default, so the custom rule is all that is left.
  s.legacy_exclusion_fingerprint = "v1|false|true|||true|false|false|custom||";
  ExclusionMatcher off = build_legacy_exclusion_matcher(s);
  EXPECT_EQ(keys(off.folder_rules), Items{"1:custom"});
  EXPECT_TRUE(off.preset_folder_rules.empty());

  s.legacy_exclusion_fingerprint = "v1|true";  // the first field may end the text
  EXPECT_EQ(build_legacy_exclusion_matcher(s).folder_rules.size(), 28u);
}

// With no custom folders the count is 27 or 0, as skip_build_folders says. The v2 text has false
// in its first field, yet the result is 27, which shows that the field was not read.
TEST(LegacyMatcher, WithoutFingerprintFollowsTheSwitch) {
  Settings s;
  s.skip_build_folders = true;
  EXPECT_EQ(build_legacy_exclusion_matcher(s).folder_rules.size(), 27u);
  s.skip_build_folders = false;
  EXPECT_TRUE(build_legacy_exclusion_matcher(s).folder_rules.empty());
  s.skip_build_folders = true;
  s.legacy_exclusion_fingerprint = "v2|false|";  // not a v1 fingerprint: the switch decides
  EXPECT_EQ(build_legacy_exclusion_matcher(s).folder_rules.size(), 27u);
}

// The four flags are handed on from the settings to the matcher, and a copied matcher keeps flags
// and rules alike.
TEST(ExclusionMatcher, FlagsAreCopied) {
  Settings s;
  s.skip_hidden = true;
  s.skip_system = true;
  s.look_inside_packages = true;
  s.index_archives = true;
  ExclusionMatcher m = build_exclusion_matcher(s, "/h");
  EXPECT_TRUE(m.skip_hidden && m.skip_system && m.look_inside_packages && m.index_archives);
  ExclusionMatcher copy = m;
  EXPECT_TRUE(copy.skip_hidden && copy.index_archives);
  EXPECT_EQ(copy.preset_folder_rules.size(), m.preset_folder_rules.size());
}

// The original is destroyed before the copy is used, so a copy that still pointed into the
// original's compiled regex would fail here. The regex ignores case, hence BUILD matches.
TEST(ExclusionMatcher, MatcherCopiesWorkAlone) {
  Settings s;
  s.exclude_folders = {"regex:^bu.ld$"};
  auto m = std::make_unique<ExclusionMatcher>(build_exclusion_matcher(s, "/h"));
  ExclusionMatcher copy = *m;
  m.reset();
  EXPECT_TRUE(is_folder_excluded(copy, "BUILD", "/x/BUILD"));
}

// The folder test as plainly as it can be written: every ancestor cut from the
// original path and tested with test_rule, which forms its own subjects. The
// matcher's faster walk must agree with it on every path.
bool reference_folder_excluded(const ExclusionMatcher& m, std::string_view name, std::string_view path) {
  // Tests one folder by itself, without its ancestors, against the custom and the preset folder
  // rules.
  auto itself = [&](std::string_view n, std::string_view p) {
    for (const auto* list : {&m.folder_rules, &m.preset_folder_rules})
      for (const auto& r : *list)
        if (test_rule(r, n, p)) return true;
    return false;
  };
  if (itself(name, path)) return true;
  auto is_sep = [](char c) { return c == '/' || c == '\\'; };
  // Trailing separators go first, or the first cut would give the path itself again and not its
  // parent. "/a/b/" is thus walked as /a and then /.
  std::string_view cur = path;
  while (!cur.empty() && is_sep(cur.back())) cur.remove_suffix(1);
  while (true) {
    size_t sep = cur.find_last_of("/\\");
    // No separator left means that a relative path has run out of ancestors; its first component
    // was tested in the round before.
    if (sep == std::string_view::npos) return false;
    // A cut at position 0 keeps the slash, so the root is tested as an ancestor, with an empty
    // name. Doubled separators also give an empty name for one round: "//a//b" yields "//a/", then
    // "//a", then "/".
    std::string_view anc = sep == 0 ? cur.substr(0, 1) : cur.substr(0, sep);
    size_t ns = anc.find_last_of("/\\");
    std::string_view anc_name = ns == std::string_view::npos ? anc : anc.substr(ns + 1);
    if (itself(anc_name, anc)) return true;
    // The root has to end the walk here, because cutting "/" gives "/" again and the loop would
    // not finish.
    if (anc.size() == 1 && is_sep(anc[0])) return false;
    cur = anc;
  }
}

// The rules and paths mix letters whose lower-case form may differ in byte length, such as İ, with
// invalid UTF-8, backslashes and doubled slashes. Lengths matter because an offset found in a
// lower-cased path need not fit the original one. The fast walk must give the reference's answer
// for each path.
TEST(ExclusionMatcher, FolderWalkAgreesWithThePlainOne) {
  Settings s;
  s.exclude_folders = {"/home/u/Ünï",      "ΟΔΟΣ",         "*σ",          "/a/İx",       "regex:^k$",
                       "/*/kelvin/*",      "regex:/x/ς$",  "literal-path:2f4b",            "folder-name:c39c",
                       "\\srv\\Share", "/Bad\xEF\xBF\xBD", ".Σ",   "??z"};
  ExclusionMatcher m = build_exclusion_matcher(s, "/home/u");
  const char* paths[] = {
      "/home/u/ÜNÏ/x",    "/home/U/ünï",     "/x/ΟΔΟΣ/y",      "/x/οδος/y",       "/x/ΟΔΟΣ.txt/y",
      "/a/İx/b",          "/a/i\xCC\x87x",   "/A/İX",          "/K",              "/K/x",
      "/\xE2\x84\xAA",     "/q/\xE2\x84\xAA/z", "/q/KELVIN/z",    "/x/Σ",            "/x/Σ/y",
      "/x/aΣ/y",          "\\srv\\share\\f", "/srv/SHARE/",    "/bad\xFF/x",       "/bad\xFF",
      "/Ü/x",             "/ü/x",            "/x/.Σ/y",        "/x/a.Σ/y",        "//a//b//",
      "relative/ΟΔΟΣ/x",  "",                "/",              "\\",             "/a/b/c/d/e/f/g",
      "/x/Σ.Σ/y",         "/x/ΣΣ",           "/x/ab/y",
  };
  int excluded = 0;
  for (const char* p : paths) {
    std::string_view path(p);
    std::string_view trimmed = path;
    while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.remove_suffix(1);
    size_t sep = trimmed.find_last_of("/\\");
    std::string_view name = sep == std::string_view::npos ? trimmed : trimmed.substr(sep + 1);
    EXPECT_EQ(is_folder_excluded(m, name, path), reference_folder_excluded(m, name, path)) << p;
    // An empty name that does not fit the path must not make the two walks differ either.
    EXPECT_EQ(is_folder_excluded(m, "", path), reference_folder_excluded(m, "", path)) << p;
    excluded += reference_folder_excluded(m, name, path);
  }
  // Both answers occur often enough for the comparison to mean something.
  EXPECT_GT(excluded, 10);
  // With 33 paths, the two bounds ask for 11 to 27 excluded ones, so at least six must stay
  // included.
  EXPECT_LT(excluded, static_cast<int>(std::size(paths)) - 5);
}

// HOME is set first because the /home/u/.cache row depends on a home preset. The caller gives just
// a path, and a trailing slash of either kind does not change the answer.
TEST(PathExcludedBySettings, WholePaths) {
  testing::ScopedEnv home("HOME", "/home/u");
  Settings s;
  s.exclude_folders = {"literal-path:2f6d6e742f61"};  // "/mnt/a"
  struct Case {
    const char* path;
    bool want;
  } cases[] = {
      {"/mnt/a", true},   {"/mnt/a/", true},      {"/mnt/a\\", true}, {"/mnt/a/b/c", true},
      {"/mnt/ab", false}, {"/mnt", false},        {"/", false},        {"/tmp", true},
      {"/tmp/x/", true},  {"/home/u/.cache", true}, {"relative", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(path_excluded_by_settings(s, c.path), c.want) << c.path;

  // When the root itself is excluded, a path made up of slashes counts as the root.
  s.exclude_folders = {"literal-path:2f"};
  EXPECT_TRUE(path_excluded_by_settings(s, "/"));
  EXPECT_TRUE(path_excluded_by_settings(s, "///"));
  EXPECT_TRUE(path_excluded_by_settings(s, "/x"));
}

// Leading slashes collapse into one "/" item, while repeated and trailing ones add nothing, so
// "//a///b/" gives "/", "a" and "b". The components "." and ".." are kept as written, and an empty
// path gives an empty list.
TEST(PathComponentTexts, Cases) {
  struct Case {
    const char* in;
    Items want;
  } cases[] = {
      {"/", {"/"}},
      {"/a/b", {"/", "a", "b"}},
      {"//a///b/", {"/", "a", "b"}},
      {"/a/./b/../c", {"/", "a", ".", "b", "..", "c"}},
      {"a/b", {"a", "b"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(path_component_texts(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace nv
