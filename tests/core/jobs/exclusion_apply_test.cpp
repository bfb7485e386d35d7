/*
 * Checks that applying a change of exclusion rules to an existing index gives what a fresh scan
 * under the new rules would give. The fixture builds a small tree on disk; its tests scan it,
 * apply the step from old to new rules, usually through a lister that counts its calls, and
 * compare the live rows and the outcome fields of the job. The index has to match the old rules
 * first, because the work is derived from the difference between the two matchers. The last tests
 * insert entries by hand and check the planning steps, folders_to_rescan and resolve_rescan_items.
 */
#include "core/jobs/exclusion_apply.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstring>

#include <filesystem>

#include <gtest/gtest.h>

#include "core/base/unicode.h"
#include "core/index/entry_walks.h"
#include "core/settings/exclusion_edits.h"
#include "core/rules/rule_texts.h"
#include "core/jobs/relist_fixture.h"
#include "core/scan/deep_tree.h"
#include "support/unprivileged_case.h"
#include "core/settings/test_env.h"
#include "core/settings/settings_matcher.h"

namespace nv {
namespace {

using testing::CountingLister;
using testing::live_paths;
using testing::live_rows;
using testing::make_file;
using testing::make_folder;
using testing::scan_tree;
namespace fs = std::filesystem;

// Settings without the presets, so that only the rules a test adds apply (the
// presets exclude /tmp, where the test trees live).
Settings plain_settings() {
  Settings s;
  s.skip_build_folders = false;
  s.preset_temporary = false;
  s.preset_application = false;
  s.preset_system = false;
  return s;
}

ExclusionMatcher matcher(const Settings& s) { return build_exclusion_matcher(s, "/nonexistent"); }

// A small tree with one of everything the rules below aim at.
class ExclusionTree : public ::testing::Test {
 protected:
  // Gives ten folders, the root included, and ten files. Tests below count on these numbers, for
  // example the 10 listings of a full rescan, so an entry added here changes them.
  void SetUp() override {
    root_ = dir_.path() + "/root";
    make_file(root_ + "/docs/a.txt", 3);
    make_file(root_ + "/docs/b.log", 5);
    make_file(root_ + "/docs/deep/c.txt", 7);
    make_file(root_ + "/node_modules/pkg/index.js", 11);
    make_file(root_ + "/src/node_modules/x.js", 13);
    make_file(root_ + "/src/main.cpp", 17);
    make_file(root_ + "/Projects/p1/readme.md", 19);
    make_file(root_ + "/.hidden/h.txt", 23);
    make_file(root_ + "/f.tmp", 29);
    make_file(root_ + "/G.TMP", 31);
    // Folder times last, once their contents exist.
    int64_t t = 1'500'000'000;
    // The empty string is the root itself. Each folder gets a time of its own, from 1,500,000,000
    // for /docs/deep to 1,500,009,000 for the root, so a folder that was given another one's time
    // shows in the rows.
    for (const char* f : {"/docs/deep", "/docs", "/node_modules/pkg", "/node_modules", "/src/node_modules", "/src",
                          "/Projects/p1", "/Projects", "/.hidden", ""}) {
      struct timeval tv[2] = {{t, 0}, {t, 0}};
      ::utimes((root_ + f).c_str(), tv);
      t += 1000;
    }
  }

  std::string p(const std::string& rel) const { return root_ + rel; }

  // Applies old -> new to an index scanned with `old` and checks the result
  // against a fresh scan with `now`.
  void expect_like_fresh_scan(const Settings& old, const Settings& now, const std::string& what) {
    // The index starts without the entries that `old` excludes, so the change has to remove what
    // `now` excludes and also list back what only `old` kept out.
    SharedIndex index = scan_tree(root_, matcher(old));
    IndexProgress job;
    CountingLister lister;
    apply_exclusion_change(index, job, old, now, lister.fn());
    // A run that was stopped or hit the memory limit leaves a text here, so this also rules out a
    // run that ended early.
    EXPECT_EQ(job.save_error.get(), std::nullopt) << what;
    EXPECT_EQ(live_rows(index), live_rows(scan_tree(root_, matcher(now)))) << what;
  }

  testing::TempDir dir_;
  std::string root_;
};

// Each rule is applied in both directions: adding it takes entries away from the index, undoing it
// has to bring them back from disk with the same rows as a scan.
TEST_F(ExclusionTree, AddingAndUndoingEachKindOfRuleMatchesAFreshScan) {
  const Settings base = plain_settings();
  std::vector<std::string> sources{root_};
  struct Case {
    std::string what;
    ExclusionRequest request;
    std::vector<ExcludedItem> items;
  };
  // The flag of an item tells whether it is a folder. The extension and folder start requests
  // carry their text themselves and need no items.
  const std::vector<Case> cases = {
      {"folder path", {ExclusionRequestKind::folder_path, ""}, {{p("/docs/a.txt"), false}}},
      {"folder name", {ExclusionRequestKind::name, ""}, {{p("/node_modules"), true}}},
      {"file name", {ExclusionRequestKind::name, ""}, {{p("/docs/b.log"), false}}},
      {"extension", {ExclusionRequestKind::extension, "tmp"}, {}},
      {"folder start", {ExclusionRequestKind::folder_start, "."}, {}},
  };
  for (const auto& c : cases) {
    ExclusionAddition added = add_exclusion_rules(clone_settings(base), c.request, c.items, sources);
    // A request that added no rule would make the comparisons below pass without testing anything.
    ASSERT_NE(added.settings, base) << c.what;
    expect_like_fresh_scan(base, added.settings, "add " + c.what);
    // Nothing else was edited since the rule was added, so undoing it has to give back the base
    // settings in full.
    Settings undone = undo_exclusion_settings(added.settings, base, added.settings);
    EXPECT_EQ(undone, base) << c.what;
    expect_like_fresh_scan(added.settings, undone, "undo " + c.what);
  }

  // Custom rules as the user types them in the rule editor.
  for (const auto& [folders, files] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"node_modules"}, ""},
           {{p("/src")}, ""},
           {{"*/deep"}, ""},
           {{}, "*.txt"},
           {{}, "regex:^[ab]\\."},
       }) {
    Settings custom = clone_settings(base);
    custom.exclude_folders = folders;
    custom.exclude_files = files;
    // Each pair fills just one side, so folders[0] is read only where the list has an element.
    const std::string what = files.empty() ? folders[0] : files;
    expect_like_fresh_scan(base, custom, "custom " + what);
    expect_like_fresh_scan(custom, base, "remove custom " + what);
  }
}

TEST_F(ExclusionTree, FolderNameRuleRemovesEveryMatchWithoutListing) {
  SharedIndex index = scan_tree(root_, matcher(plain_settings()));
  Settings now = plain_settings();
  now.exclude_folders = {"node_modules"};
  IndexProgress job;
  CountingLister lister;
  const std::uint64_t changes =
      apply_exclusions_to_index(index, job, matcher(plain_settings()), matcher(now), /*full_rescan=*/true, lister.fn());
  EXPECT_EQ(changes, 5u) << "two folders named node_modules, one sub-folder, two files";
  // The only difference is an added rule, which can only take entries away. Nothing has to be
  // listed for that, even though full_rescan is set.
  EXPECT_EQ(lister.calls->load(), 0);
  EXPECT_TRUE(job.index_changed.load());
  for (const auto& path : live_paths(index)) EXPECT_EQ(path.find("node_modules"), std::string::npos) << path;
}

TEST_F(ExclusionTree, EquivalentRulesChangeNothing) {
  Settings a = plain_settings();
  a.exclude_folders = {"build", "/x/y", "*.d"};
  a.exclude_files = "*.log;*.tmp";
  Settings b = plain_settings();
  // Same rules as in `a`, but in another order, with "build" and "*.log" given twice and commas in
  // place of semicolons.
  b.exclude_folders = {"*.d", "build", "/x/y", "build"};
  b.exclude_files = "*.tmp, *.log, *.log";
  EXPECT_TRUE(matchers_equivalent(matcher(a), matcher(b)));
  b.look_inside_packages = !a.look_inside_packages;
  b.index_archives = !a.index_archives;
  EXPECT_TRUE(matchers_equivalent(matcher(a), matcher(b))) << "package and archive switches are not rules";

  SharedIndex index = scan_tree(root_, matcher(plain_settings()));
  const auto before = live_rows(index);
  IndexProgress job;
  CountingLister lister;
  // The index was scanned without rules and still holds b.log and f.tmp. They have to stay: equal
  // rules mean no change, so the call does not bring the index in line with them.
  EXPECT_EQ(apply_exclusions_to_index(index, job, matcher(a), matcher(b), true, lister.fn()), 0u);
  EXPECT_EQ(live_rows(index), before);
  EXPECT_FALSE(job.index_changed.load());

  Settings c = clone_settings(a);
  // The counterpart: the hidden switch and the include-only patterns do decide what is indexed, so
  // a difference in either counts.
  c.skip_hidden = true;
  EXPECT_FALSE(matchers_equivalent(matcher(a), matcher(c)));
  Settings d = clone_settings(a);
  d.only_files = "*.txt";
  EXPECT_FALSE(matchers_equivalent(matcher(a), matcher(d)));
}

TEST_F(ExclusionTree, RemovedFileRuleListsEverythingOnlyWithFullRescan) {
  Settings old = plain_settings();
  old.exclude_files = "*.log";
  const Settings now = plain_settings();
  {
    SharedIndex index = scan_tree(root_, matcher(old));
    IndexProgress job;
    CountingLister lister;
    // The pattern *.log names no folder that could be listed. Without the full rescan the run has
    // nothing to do, and b.log stays missing from the index.
    EXPECT_EQ(apply_exclusions_to_index(index, job, matcher(old), matcher(now), /*full_rescan=*/false, lister.fn()), 0u);
    EXPECT_EQ(lister.calls->load(), 0);
    EXPECT_FALSE(live_paths(index).contains(p("/docs/b.log")));
  }
  {
    SharedIndex index = scan_tree(root_, matcher(old));
    IndexProgress job;
    CountingLister lister;
    // b.log is the one entry the old rule kept out, so ten listings lead to a single change.
    EXPECT_EQ(apply_exclusions_to_index(index, job, matcher(old), matcher(now), /*full_rescan=*/true, lister.fn()), 1u);
    EXPECT_EQ(lister.calls->load(), 10) << "every live local folder once, one level deep";
    EXPECT_TRUE(live_paths(index).contains(p("/docs/b.log")));
  }
}

TEST_F(ExclusionTree, RemovedExactPathRuleBringsTheFolderBackUnderItsRealName) {
  // Regression: the rule text of a typed path is stored lower-cased, and the
  // folder was once listed under that text, which does not exist on a
  // case-sensitive disk.
  Settings old = plain_settings();
  old.exclude_folders = {p("/Projects")};
  // Makes sure the condition for this test holds: the rule keeps only the lower-case text, and the
  // scan below leaves the folder out of the index. The real spelling can then come only from the
  // disk.
  ASSERT_EQ(matcher(old).folder_rules[0].text(), to_lower(p("/Projects")));
  SharedIndex index = scan_tree(root_, matcher(old));
  ASSERT_FALSE(live_paths(index).contains(p("/Projects")));

  IndexProgress job;
  CountingLister lister;
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true, lister.fn());
  EXPECT_EQ(job.save_error.get(), std::nullopt);
  EXPECT_EQ(job.problem_count.load(), 0u);
  EXPECT_EQ(live_rows(index), live_rows(scan_tree(root_, matcher(plain_settings()))));
  EXPECT_TRUE(live_paths(index).contains(p("/Projects/p1/readme.md")));
}

// The rule text matches /Projects and /PROJECTS, which are two folders on a case-sensitive disk,
// while no folder is spelled the way the rule is. Both have to come back.
TEST_F(ExclusionTree, RemovedExactPathRuleBringsBackEveryCaseVariant) {
  make_file(p("/PROJECTS/q.txt"), 2);
  Settings old = plain_settings();
  old.exclude_folders = {p("/projects")};
  SharedIndex index = scan_tree(root_, matcher(old));
  ASSERT_FALSE(live_paths(index).contains(p("/PROJECTS")));
  IndexProgress job;
  CountingLister lister;
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true, lister.fn());
  EXPECT_EQ(job.save_error.get(), std::nullopt);
  EXPECT_EQ(live_rows(index), live_rows(scan_tree(root_, matcher(plain_settings()))));
}

TEST_F(ExclusionTree, RelistedFolderGetsItsRealTime) {
  // Regression: a folder merged completely once got the time 0.
  Settings old = plain_settings();
  // The prefix followed by the path in hex is the exact form of a path rule. It keeps upper and
  // lower case, unlike a typed path, whose text is stored in lower case.
  old.exclude_folders = {std::string(kLiteralPathPrefix) + hex_encode(p("/docs"))};
  SharedIndex index = scan_tree(root_, matcher(old));
  IndexProgress job;
  CountingLister lister;
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true, lister.fn());
  struct stat st {};
  ASSERT_EQ(::stat(p("/docs").c_str(), &st), 0);
  auto r = index->read();
  const FolderLookup docs = find_folder_by_path(*r, p("/docs"));
  ASSERT_EQ(docs.kind, FolderLookupKind::found);
  // Compared with the disk and not with a scan, so a mistake that both shared would still show.
  EXPECT_EQ(std::int64_t{r->record(docs.id).mtime}, st.st_mtim.tv_sec);
  const FolderLookup deep = find_folder_by_path(*r, p("/docs/deep"));
  ASSERT_EQ(deep.kind, FolderLookupKind::found);
  // /docs/deep comes in as part of the contents of /docs, not as the folder the rule named, so its
  // time is checked separately. kMissingTime would mark it as incomplete.
  EXPECT_NE(std::int64_t{r->record(deep.id).mtime}, 0);
  EXPECT_NE(std::int64_t{r->record(deep.id).mtime}, kMissingTime);
}

TEST_F(ExclusionTree, RemovedRuleForAFolderThatNeverExistedIsNoError) {
  Settings old = plain_settings();
  old.exclude_folders = {p("/no/such/folder")};
  SharedIndex index = scan_tree(root_, matcher(old));
  const auto before = live_rows(index);
  IndexProgress job;
  CountingLister lister;
  // The removed rule names a folder that is neither in the index nor on disk. It drops out without
  // a listing, and so without a problem or an outcome text.
  EXPECT_EQ(apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true, lister.fn()), 0u);
  EXPECT_EQ(job.save_error.get(), std::nullopt);
  EXPECT_EQ(job.problem_count.load(), 0u);
  EXPECT_EQ(lister.calls->load(), 0);
  EXPECT_EQ(live_rows(index), before);
}

TEST_F(ExclusionTree, VanishedFolderIsCountedAndTheRunGoesOn) {
  // The index still holds both folders (it was built before the rules named
  // them); one of them is gone from disk when it is listed.
  SharedIndex index = scan_tree(root_, matcher(plain_settings()));
  fs::remove_all(p("/docs/deep"));
  Settings old = plain_settings();
  // The two folders are listed in the order of their rules, so the missing one comes first and the
  // run has to go on past it to reach /src.
  old.exclude_folders = {std::string(kLiteralPathPrefix) + hex_encode(p("/docs/deep")),
                         std::string(kLiteralPathPrefix) + hex_encode(p("/src"))};
  IndexProgress job;
  CountingLister lister;
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true, lister.fn());
  // The index holds an entry for this folder, so failing to list it counts as a problem, unlike a
  // removed rule for a folder that was never there.
  EXPECT_EQ(job.problem_count.load(), 1u);
  ASSERT_TRUE(job.save_error.get().has_value());
  EXPECT_NE(job.save_error.get()->find("deep"), std::string::npos) << *job.save_error.get();
  EXPECT_EQ(*lister.paths, (std::vector<std::string>{p("/docs/deep"), p("/src")}))
      << "the next folder was listed all the same";
}

TEST_F(ExclusionTree, FoldersWhoseNamesAreNotUtf8) {
  // The byte 0xFF cannot occur in UTF-8. The index holds the name with U+FFFD in its place, and
  // that text does not lead back to the folder on disk.
  make_file(p("/docs/bad\xff/inner.txt"), 4);
  make_file(p("/src/b.log"), 6);
  // A full rescan meets the folder only by its name with U+FFFD, which names
  // nothing on disk; that is no failed run.
  Settings old = plain_settings();
  old.exclude_files = "*.log";
  SharedIndex index = scan_tree(root_, matcher(old));
  IndexProgress job;
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true);
  EXPECT_EQ(job.save_error.get(), std::nullopt);
  EXPECT_EQ(live_rows(index), live_rows(scan_tree(root_, matcher(plain_settings()))));

  // A folder brought back is walked into by its bytes on disk.
  Settings docs_out = plain_settings();
  // With /docs excluded the index knows nothing below it, so the odd folder is now reached from
  // the listing of its parent, where its real bytes are at hand.
  docs_out.exclude_folders = {std::string(kLiteralPathPrefix) + hex_encode(p("/docs"))};
  index = scan_tree(root_, matcher(docs_out));
  IndexProgress undo;
  apply_exclusions_to_index(index, undo, matcher(docs_out), matcher(plain_settings()), true);
  EXPECT_EQ(undo.save_error.get(), std::nullopt);
  EXPECT_TRUE(live_paths(index).contains(p("/docs/bad\uFFFD/inner.txt")));
  EXPECT_EQ(live_rows(index), live_rows(scan_tree(root_, matcher(plain_settings()))));
}

TEST_F(ExclusionTree, RemovedSourceRootComesBackAsANewRoot) {
  Settings old = plain_settings();
  old.exclude_folders = {std::string(kLiteralPathPrefix) + hex_encode(root_)};
  // Scanned without the rule and then stripped of its entries, so that the index holds a dead root
  // for the run to deal with.
  SharedIndex index = scan_tree(root_, matcher(plain_settings()));
  IndexProgress job;
  CountingLister lister;
  EXPECT_GT(remove_excluded_entries(index, matcher(old)), 0u);
  ASSERT_TRUE(live_paths(index).empty());

  // No full rescan is needed: the removed rule names the root by its path, which is enough to have
  // it listed.
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), false, lister.fn());
  EXPECT_EQ(job.save_error.get(), std::nullopt);
  {
    auto r = index->read();
    // Entries are not revived. The folder comes back as a second root with a new id, so code that
    // walks roots() has to check live() for each of them.
    ASSERT_EQ(r->roots().size(), 2u) << "the removed root stays in roots";
    EXPECT_FALSE(r->record(r->roots()[0]).live());
    EXPECT_TRUE(r->record(r->roots()[1]).live());
    EXPECT_EQ(r->name(r->roots()[1]), root_);
  }
  auto want = live_rows(scan_tree(root_, matcher(plain_settings())));
  auto got = live_rows(index);
  // The new root entry's time is its own time on disk like every folder's.
  EXPECT_EQ(got, want);
}

TEST_F(ExclusionTree, SkipHiddenRemovesDotNamesRootsIncluded) {
  SharedIndex index = scan_tree(root_, matcher(plain_settings()));
  {
    auto w = index->write();
    // A root carries its whole path as its name, so the dot stands only in the last part of it.
    // The rule has to look at that part and not at the first character.
    const EntryId hidden_root = w->insert_entry_next(p("/.hidden"), kNoEntry, true, 0, 0);
    w->insert_entry_next("x", hidden_root, false, 1, 0);
  }
  Settings now = plain_settings();
  now.skip_hidden = true;
  // The scanned folder with h.txt and the inserted root with "x" make 2 + 2 entries.
  EXPECT_EQ(remove_excluded_entries(index, matcher(now)), 4u) << ".hidden twice with one file each";
  for (const auto& path : live_paths(index)) EXPECT_EQ(path.find("/."), std::string::npos) << path;
}

TEST_F(ExclusionTree, RemovedPathRuleDoesNotBringBackAHiddenFolderWhileHiddenAreSkipped) {
  // The folder of a removed path rule (as ~/.cache when the temporary-files
  // preset goes off) was created and its contents inserted although the
  // hidden-entries switch still keeps it out.
  Settings old = plain_settings();
  old.skip_hidden = true;
  // Both forms of a path rule name the same folder, the typed one and the exact one. Removing them
  // makes it a candidate for listing twice over.
  old.exclude_folders = {p("/.hidden"), std::string(kLiteralPathPrefix) + hex_encode(p("/.hidden"))};
  Settings now = plain_settings();
  now.skip_hidden = true;
  expect_like_fresh_scan(old, now, "removed path rules for a hidden folder");
  SharedIndex index = scan_tree(root_, matcher(old));
  IndexProgress job;
  CountingLister lister;
  // Run without the full rescan, so the folder can come back only through the removed path rules.
  // The hidden switch is on in both settings and has to hold it back.
  apply_exclusions_to_index(index, job, matcher(old), matcher(now), false, lister.fn());
  for (const auto& path : live_paths(index)) EXPECT_EQ(path.find("/."), std::string::npos) << path;
}

TEST_F(ExclusionTree, FullRescanDoesNotBringBackAHiddenRootWhileHiddenAreSkipped) {
  SharedIndex index = scan_tree(root_, matcher(plain_settings()));
  {
    auto w = index->write();
    // Puts in /.hidden as a root of its own, beside the one the scan found below root_. The
    // removal below leaves it dead.
    const EntryId hidden_root = w->insert_entry_next(p("/.hidden"), kNoEntry, true, 0, 0);
    w->insert_entry_next("h.txt", hidden_root, false, 23, 0);
  }
  Settings old = plain_settings();
  old.skip_hidden = true;
  old.exclude_folders = {"node_modules"};
  ASSERT_GT(remove_excluded_entries(index, matcher(old)), 0u);
  Settings now = plain_settings();
  now.skip_hidden = true;
  IndexProgress job;
  CountingLister lister;
  // A full rescan also goes through removed roots, since a rule that went may have removed them.
  // This one was removed by a switch that is still on, so it must stay out, while node_modules
  // comes back.
  apply_exclusions_to_index(index, job, matcher(old), matcher(now), true, lister.fn());
  EXPECT_EQ(job.save_error.get(), std::nullopt);
  EXPECT_TRUE(live_paths(index).contains(p("/node_modules/pkg/index.js")));
  for (const auto& path : live_paths(index)) EXPECT_EQ(path.find("/."), std::string::npos) << path;
}

TEST_F(ExclusionTree, RelistingLeavesOutTheProgramsOwnDataFolders) {
  // A scan never indexes the program's own folders (index and settings); a
  // folder listed back after a rule went (as ~/.config when the application
  // data preset goes off) brought them in.
  Settings old = plain_settings();
  old.exclude_folders = {p("/docs"), "node_modules"};
  SharedIndex index = scan_tree(root_, matcher(old));
  // The program's own folders are given as lower-case paths. One lies inside a folder that is
  // brought back, the other is itself a match of the removed name rule, so both ways in are
  // tested.
  const std::vector<std::string> own = {to_lower(p("/docs/deep")), to_lower(p("/node_modules"))};
  IndexProgress job;
  CountingLister lister;
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true, lister.fn(), own);
  EXPECT_EQ(job.save_error.get(), std::nullopt);
  const auto paths = live_paths(index);
  EXPECT_TRUE(paths.contains(p("/docs/a.txt")));
  // Only the node_modules directly below the root is in the list of own folders; the one of the
  // same name in /src has to return.
  EXPECT_TRUE(paths.contains(p("/src/node_modules/x.js")));
  for (const char* rel : {"/docs/deep", "/docs/deep/c.txt", "/node_modules", "/node_modules/pkg/index.js"})
    EXPECT_FALSE(paths.contains(p(rel))) << rel;
}

TEST_F(ExclusionTree, IncludeOnlyRulesKeepOnlyMatchingFiles) {
  Settings now = plain_settings();
  now.only_files = "*.txt";
  SharedIndex index = scan_tree(root_, matcher(plain_settings()));
  IndexProgress job;
  CountingLister lister;
  // Of the ten files a.txt, c.txt and h.txt match. This call takes the other files away, and the
  // one after it has to list them back.
  apply_exclusion_change(index, job, plain_settings(), now, lister.fn());
  EXPECT_EQ(live_rows(index), live_rows(scan_tree(root_, matcher(now))));
  apply_exclusion_change(index, job, now, plain_settings(), lister.fn());
  EXPECT_EQ(live_rows(index), live_rows(scan_tree(root_, matcher(plain_settings()))));
}

TEST_F(ExclusionTree, MemoryLimitStopsInsideAFolderAndLeavesItIncomplete) {
  Settings old = plain_settings();
  old.exclude_folders = {std::string(kLiteralPathPrefix) + hex_encode(p("/docs")),
                         std::string(kLiteralPathPrefix) + hex_encode(p("/src"))};
  SharedIndex index = scan_tree(root_, matcher(old));
  IndexProgress job;
  {
    auto r = index->read();
    // The limit is set to what the index takes already, so it is passed as soon as the first
    // folder is brought back.
    job.memory_limit.store(r->index_memory_estimate());
  }
  CountingLister lister;
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true, lister.fn());
  EXPECT_TRUE(job.memory_limit_reached.load());
  EXPECT_EQ(lister.calls->load(), 1) << "no item after the limit is started";
  // The message gives the limit in whole units of 2^20 bytes, rounded down, hence the shift.
  const std::uint64_t mb = job.memory_limit.load() >> 20;
  auto r = index->read();
  const std::string want = "Index memory limit reached (" + std::to_string(mb) + " MB) | " +
                           std::to_string(r->live_count()) +
                           " items indexed; exclude folders or raise the limit in Preferences";
  EXPECT_EQ(job.save_error.get(), want);
  const FolderLookup docs = find_folder_by_path(*r, p("/docs"));
  // The entry for /docs exists although its contents were cut off. Its time is left at
  // kMissingTime, so it cannot be taken for a folder that was listed to its end.
  ASSERT_EQ(docs.kind, FolderLookupKind::found);
  EXPECT_EQ(std::int64_t{r->record(docs.id).mtime}, kMissingTime) << "marked incomplete";
}

TEST_F(ExclusionTree, StopBeforeTheFirstFolderEndsWithTheStoppedText) {
  Settings old = plain_settings();
  // The removed pattern makes the run list folders, so there is work left undone when it sees the
  // stop. Without such work there would be nothing to report.
  old.exclude_files = "*.log";
  SharedIndex index = scan_tree(root_, matcher(old));
  IndexProgress job;
  job.stop.store(true);
  CountingLister lister;
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true, lister.fn());
  EXPECT_EQ(lister.calls->load(), 0);
  const std::uint64_t live = index->read()->live_count();
  EXPECT_EQ(job.save_error.get(),
            "Indexing stopped | " + std::to_string(live) + " items indexed; some folders are incomplete");
}

TEST_F(ExclusionTree, StopSeenByTheLastListingIsNotReportedAsSuccess) {
  // Regression: a listing cancelled by stop in the last folder once ended the
  // run without an outcome text, so the cut update was saved as complete.
  Settings old = plain_settings();
  // /docs is the only folder to list, so no further folder follows before which the run could
  // notice the stop. It has to check once more after the last listing.
  old.exclude_folders = {std::string(kLiteralPathPrefix) + hex_encode(p("/docs"))};
  SharedIndex index = scan_tree(root_, matcher(old));
  IndexProgress job;
  FolderLister stopping = [&](std::string_view, const ExclusionMatcher&, const IndexProgress&)
      -> Result<std::vector<ListedChild>> {
    job.stop.store(true);
    return fail(IoError::cancelled());
  };
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true, stopping);
  ASSERT_TRUE(job.save_error.get().has_value());
  EXPECT_TRUE(job.save_error.get()->starts_with("Indexing stopped | ")) << *job.save_error.get();
  EXPECT_EQ(job.problem_count.load(), 0u) << "a cancelled listing is no problem folder";
}

TEST_F(ExclusionTree, EndScanDuringAListingDropsItAndEndsTheRun) {
  Settings old = plain_settings();
  old.exclude_folders = {std::string(kLiteralPathPrefix) + hex_encode(p("/docs")),
                         std::string(kLiteralPathPrefix) + hex_encode(p("/src"))};
  SharedIndex index = scan_tree(root_, matcher(old));
  const auto before = live_rows(index);
  IndexProgress job;
  int calls = 0;
  FolderLister ending = [&](std::string_view path, const ExclusionMatcher& m, const IndexProgress& j) {
    ++calls;
    // The listing itself succeeds and only then is end_scan raised, so the run holds good rows
    // when it sees the flag. It drops them and does not start on /src. The archive listing differs
    // here: its end_scan still merges the batch that was read.
    auto rows = testing::list_real_folder(path, m, j);
    job.end_scan.store(true);
    return rows;
  };
  EXPECT_EQ(apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true, ending), 0u);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(job.save_error.get().has_value());
  EXPECT_TRUE(job.save_error.get()->starts_with("Indexing stopped | "));
  EXPECT_EQ(live_rows(index), before) << "what was listed after the stop is dropped";
}

std::uint64_t live_count_of(const SharedIndex& index) { return index->read()->live_count(); }

TEST_F(ExclusionTree, NamesThatReadTheSameAreMatchedOneToOne) {
  // The bytes 0xFE and 0xFF are not UTF-8: both names read "twin" and U+FFFD.
  // Every change lists every folder again; none may add an entry.
  make_file(p("/docs/twin\xfe"), 1);
  make_file(p("/docs/twin\xff"), 2);
  // A folder and a file may also read the same, so a match by name alone is not enough: the kind
  // has to agree as well.
  make_folder(p("/docs/pair\xfe"));
  make_file(p("/docs/pair\xff"), 3);
  Settings with_rule = plain_settings();
  with_rule.exclude_files = "*.tmp";
  SharedIndex index = scan_tree(root_, matcher(with_rule));
  SharedIndex fresh = scan_tree(root_, matcher(plain_settings()));
  // Each round takes the rule away, which lists the folders again, and then puts it back so that
  // the next round has a change to apply. An entry added by mistake would pile up from round to
  // round.
  for (int round = 0; round < 3; ++round) {
    IndexProgress job;
    apply_exclusion_change(index, job, with_rule, plain_settings());
    EXPECT_EQ(job.save_error.get(), std::nullopt);
    // The count is compared on its own, so that a doubled entry shows whatever the comparison of
    // rows makes of equal ones.
    EXPECT_EQ(live_count_of(index), live_count_of(fresh)) << "round " << round;
    EXPECT_EQ(live_rows(index), live_rows(fresh)) << "round " << round;
    IndexProgress back;
    apply_exclusion_change(index, back, plain_settings(), with_rule);
  }
}

TEST_F(ExclusionTree, RelistingATreeThatChangedOnDiskMatchesAFreshScan) {
  // The index was built before the disk changed in every way a listing can
  // differ from the children it is merged into; a full rescan must leave what
  // a fresh scan gives, and the entries that did not change keep their ids.
  Settings old = plain_settings();
  // This rule has no bearing on the disk changes below. It is there so that a general rule goes
  // away and the full rescan lists the folders.
  old.exclude_files = "*.tmp";
  SharedIndex index = scan_tree(root_, matcher(old));
  // Gives the id of the live entry with this path, or kNoEntry. The ids are taken before the disk
  // changes and compared after the run.
  const auto id_of = [&](const std::string& path) {
    auto r = index->read();
    for (EntryId id = 0; id < r->entry_total(); ++id)
      if (r->record(id).live() && entry_path(*r, id) == path) return id;
    return kNoEntry;
  };
  const EntryId kept_file = id_of(p("/docs/a.txt"));
  const EntryId kept_folder = id_of(p("/Projects/p1"));
  ASSERT_NE(kept_file, kNoEntry);
  ASSERT_NE(kept_folder, kNoEntry);

  make_file(p("/docs/b.log"), 500, 1'700'000'000);          // size and time changed
  // The file has to go first, because a folder cannot be made under a name that is in use. The
  // folder that becomes a file below is removed first for the same reason.
  fs::remove(p("/src/main.cpp"));
  make_file(p("/src/main.cpp/inner.txt"), 2);               // a file became a folder
  fs::remove_all(p("/docs/deep"));
  make_file(p("/docs/deep"), 4);                            // a folder became a file
  fs::rename(p("/Projects/p1/readme.md"), p("/Projects/p1/README.md"));  // a case-only rename
  make_file(p("/new/a/b/c.txt"), 6);                        // a new tree
  fs::remove_all(p("/node_modules/pkg"));                   // gone

  IndexProgress job;
  CountingLister lister;
  EXPECT_GT(apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), /*full_rescan=*/true,
                                      lister.fn()),
            0u);
  EXPECT_EQ(job.save_error.get(), std::nullopt);
  EXPECT_EQ(live_rows(index), live_rows(scan_tree(root_, matcher(plain_settings()))));
  // An unchanged id shows that the listing is merged into the children already there; removing
  // them and inserting them anew would give the same rows but other ids.
  EXPECT_EQ(id_of(p("/docs/a.txt")), kept_file);
  // A child of this folder was renamed, yet the folder itself keeps its entry.
  EXPECT_EQ(id_of(p("/Projects/p1")), kept_folder);
}

TEST_F(ExclusionTree, ANewNameThatReadsLikeAKnownOneComesInBesideIt) {
  // Both names read "twin" and U+FFFD; the index knew only the first. The
  // second row finds no child left and is added, although a sibling of that
  // text is there: the listing already matched it to the first row.
  make_file(p("/docs/twin\xfe"), 1);
  Settings with_rule = plain_settings();
  with_rule.exclude_files = "*.tmp";
  SharedIndex index = scan_tree(root_, matcher(with_rule));
  // Made after the scan, so the index has one child with this text and the listing has two rows.
  // The first row takes the known child, and the second must not be matched to it again.
  make_file(p("/docs/twin\xff"), 2);
  IndexProgress job;
  apply_exclusion_change(index, job, with_rule, plain_settings());
  EXPECT_EQ(job.save_error.get(), std::nullopt);
  EXPECT_EQ(live_rows(index), live_rows(scan_tree(root_, matcher(plain_settings()))));
}

TEST_F(ExclusionTree, RelistedTimesBefore1970AreTheScans) {
  // -1.5 s is -1 in whole seconds, as the listing and the scan have it.
  make_file(p("/docs/old.txt"), 1);
  for (const char* f : {"/docs/old.txt", "/docs/deep", "/docs"}) {
    // A timespec counts up from the whole second below: -2 s plus 500,000,000 ns is -1.5 s. Taking
    // tv_sec alone would give -2, while the index rounds toward zero and holds -1.
    struct timespec t[2] = {{-2, 500000000}, {-2, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p(f).c_str(), t, 0), 0);
  }
  Settings old = plain_settings();
  old.exclude_folders = {std::string(kLiteralPathPrefix) + hex_encode(p("/docs"))};
  SharedIndex index = scan_tree(root_, matcher(old));
  IndexProgress job;
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true);
  EXPECT_EQ(live_rows(index), live_rows(scan_tree(root_, matcher(plain_settings()))));
  int seen = 0;
  for (const auto& row : live_rows(index)) {
    if (row.path != p("/docs/old.txt") && row.path != p("/docs/deep") && row.path != p("/docs")) continue;
    EXPECT_EQ(row.mtime, -1) << row.path;
    ++seen;
  }
  // Makes sure the loop met all three paths. If one were missing from the index, the check of its
  // time would be skipped without notice.
  EXPECT_EQ(seen, 3);
}

TEST_F(ExclusionTree, FolderClosedToUsKeepsWhatTheIndexKnew) {
  // Root can read a folder whatever its mode, so the case runs as another user in a process of its
  // own. The name given has to be that of the Unprivileged test below.
  EXPECT_EQ(testing::run_unprivileged_case("FolderClosedToUsKeepsWhatTheIndexKnew", dir_.path()),
            testing::kCasePassed);
}

// As another user than root, in a tree of that user's own: a full rescan
// meets a folder it may not read.
TEST(Unprivileged, FolderClosedToUsKeepsWhatTheIndexKnew) {
  // In an ordinary run of the tests no case folder is set, so the body is skipped here and reached
  // only through the fixture test above.
  if (testing::unprivileged_case_dir() == nullptr) GTEST_SKIP() << "runs in a process of its own";
  {
    testing::TempDir tmp;
    const std::string root = tmp.path() + "/root";
    make_file(root + "/closed/inside.txt", 1);
    make_file(root + "/open/a.txt", 2);
    make_file(root + "/open/b.log", 3);
    Settings old = plain_settings();
    old.exclude_files = "*.log";
    SharedIndex index = scan_tree(root, matcher(old));
    ::chmod((root + "/closed").c_str(), 0);
    IndexProgress job;
    apply_exclusion_change(index, job, old, plain_settings());
    EXPECT_EQ(job.save_error.get(), std::nullopt);
    // A folder that the full rescan merely meets and may not read is no problem of the run. Its
    // known contents stay, as an unreadable folder says nothing about what is in it.
    EXPECT_EQ(job.problem_count.load(), 0u);
    const auto paths = live_paths(index);
    EXPECT_TRUE(paths.contains(root + "/closed/inside.txt")) << "kept as the index knew it";
    EXPECT_TRUE(paths.contains(root + "/open/b.log")) << "the rest of the change is applied";
    ::chmod((root + "/closed").c_str(), 0755);
  }
  // Called after the block has ended, so the temporary tree is already removed by then.
  testing::finish_unprivileged_case();
}

TEST_F(ExclusionTree, TreeMountedInsideItselfIsNotListedAgain) {
  make_folder(p("/loop"));
  // A bind mount shows the whole tree again below /loop, so a walk that followed it would find the
  // same folders a second time. Mounting needs rights an ordinary user lacks, hence the skip.
  if (::mount(root_.c_str(), p("/loop").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount here (" << std::strerror(errno) << "); runs as root";
  struct Unmount {
    std::string path;
    // Runs on every way out of the test body, before the fixture removes its tree, so that the
    // removal does not meet the mount. MNT_DETACH takes the mount away even while something still
    // uses it.
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{p("/loop")};
  // Every folder listed again (a general rule went), the mount point among
  // them, and a folder brought back by a path rule, walked into.
  Settings old = plain_settings();
  old.exclude_files = "*.log";
  old.exclude_folders = {std::string(kLiteralPathPrefix) + hex_encode(p("/src"))};
  SharedIndex index = scan_tree(root_, matcher(old));
  IndexProgress job;
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true);
  EXPECT_EQ(job.save_error.get(), std::nullopt);
  SharedIndex fresh = scan_tree(root_, matcher(plain_settings()));
  EXPECT_EQ(live_count_of(index), live_count_of(fresh));
  EXPECT_EQ(live_rows(index), live_rows(fresh));
  // What counts is the contents: nothing below the mount point may be indexed.
  EXPECT_FALSE(live_paths(index).contains(p("/loop/docs")));
}

TEST_F(ExclusionTree, FoldersDeeperThanTheLongestPathAreListedBack) {
  const std::string top = p("/docs/deep");
  // Linux accepts no path longer than this in a single call, so the deepest folders cannot be
  // opened by their full path.
  const int levels = testing::make_deep_chain(top, 450);  // paths past 4,096 bytes
  ASSERT_EQ(levels, 450);
  // Takes the deep chain away at the end of the test, before the fixture removes the rest of the
  // tree.
  testing::RemoveDeep remove{top};
  Settings old = plain_settings();
  old.exclude_files = "*.log";
  SharedIndex index = scan_tree(root_, matcher(old));
  IndexProgress job;
  apply_exclusions_to_index(index, job, matcher(old), matcher(plain_settings()), true);
  EXPECT_EQ(job.save_error.get(), std::nullopt);
  EXPECT_EQ(job.problem_count.load(), 0u);
  EXPECT_EQ(live_rows(index), live_rows(scan_tree(root_, matcher(plain_settings()))));
}

TEST(FoldersToRescan, PathRulesGiveTheirFoldersOnce) {
  IndexStore store;
  Settings old = plain_settings();
  old.exclude_folders = {"/a/b", "/a/b/", std::string(kLiteralPathPrefix) + hex_encode("/C/d"), "keep"};
  // A rule with the path of a file gives the folder that holds it: /x/y for the first and "/" for
  // the second. The third has no path and so gives no folder.
  old.exclude_files = "/x/y/file.txt;/top.txt;notapath.txt";
  Settings now = plain_settings();
  now.exclude_folders = {"keep"};
  auto list = folders_to_rescan(store, matcher(old), matcher(now), /*full_rescan=*/true);
  // The two spellings of /a/b become one item, and "keep" is in both settings and so is no change.
  // The flag tells that a path matches in any case: true for typed rules, false for the exact
  // form, which keeps /C/d as written.
  EXPECT_EQ(list, (std::vector<RescanPath>{{"/a/b", true}, {"/C/d", false}, {"/x/y", true}, {"/", true}}))
      << "a removed name rule is general, but with an empty index adds nothing";
}

TEST(FoldersToRescan, FullRescanSkipsFoldersInsideCompressedFilesAndAddsRemovedRoots) {
  IndexStore store;
  const EntryId root = store.insert_entry_next("/data", kNoEntry, true, 0, 0);
  const EntryId sub = store.insert_entry_next("sub", root, true, 0, 0);
  const EntryId zip = store.insert_entry_next("a.zip", sub, false, 10, 0);
  store.insert_entry_next("inner", zip, true, 0, 0);
  const EntryId gone = store.insert_entry_next("/gone", kNoEntry, true, 0, 0);
  store.insert_entry_next("sftp://host/x", kNoEntry, true, 0, 0);
  const EntryId removed[] = {gone};
  store.remove_entries(removed);
  Settings old = plain_settings();
  old.exclude_files = "*.log";
  auto list = folders_to_rescan(store, matcher(old), matcher(plain_settings()), true);
  // /gone is dead but was a root, so it is listed again in case the removed rule had taken it out.
  // "inner" lies inside a.zip and the sftp root is not local, so neither can be listed as a folder
  // on disk.
  EXPECT_EQ(list, (std::vector<RescanPath>{{"/data"}, {"/data/sub"}, {"/gone"}}));
  // The removed pattern names no path, so without the full rescan the list is empty although the
  // index has folders.
  EXPECT_TRUE(folders_to_rescan(store, matcher(old), matcher(plain_settings()), false).empty());
}

// An item has one of three forms: a folder the index holds, with its id; a folder to be created,
// with the id of the nearest known folder above it; or a removed root to be added anew, with
// neither.
TEST(ResolveRescanItems, ThreeFormsDuplicatesAndExcludedPaths) {
  IndexStore store;
  const EntryId root = store.insert_entry_next("/home/u", kNoEntry, true, 0, 0);
  const EntryId docs = store.insert_entry_next("docs", root, true, 0, 0);
  // This root is stored with a trailing slash, and the item for it keeps that spelling even though
  // the paths asked for have none.
  const EntryId data = store.insert_entry_next("/data/", kNoEntry, true, 0, 0);
  const EntryId removed[] = {data};
  store.remove_entries(removed);
  Settings now = plain_settings();
  now.exclude_folders = {"skipme"};
  const std::vector<RescanPath> paths{{"/home/u/docs/"}, {"/home/u/docs"},  {"/home/u/new/deeper"}, {"/data/x/y"},
                                      {"/data"},         {"/home/u/skipme"}, {"/elsewhere"}};
  // The two spellings of docs give one item. /home/u/new is not known, so the parent is /home/u.
  // /data/x/y and /data both lead to the removed root, again one item. skipme is excluded by the
  // new rules, and /elsewhere lies below no root, so both drop out.
  auto items = resolve_rescan_items(store, paths, matcher(now));
  EXPECT_EQ(items, (std::vector<RescanItem>{
                       {"/home/u/docs", docs, std::nullopt, false},
                       {"/home/u/new/deeper", std::nullopt, root, false},
                       {"/data/", std::nullopt, std::nullopt, false},
                   }));
}

TEST(ResolveRescanItems, AnyCasePathsFindFoldersWhateverTheirCase) {
  IndexStore store;
  const EntryId root = store.insert_entry_next("/Home/U", kNoEntry, true, 0, 0);
  const EntryId docs = store.insert_entry_next("Docs", root, true, 0, 0);
  const EntryId data = store.insert_entry_next("/Data", kNoEntry, true, 0, 0);
  const EntryId removed[] = {data};
  store.remove_entries(removed);
  const std::vector<RescanPath> paths{
      {"/home/u/docs", true}, {"/home/u/docs/new", true}, {"/data/x", true}, {"/home/u/docs", false}};
  // Where the index knows the folder, the item takes the spelling of the index and the flag goes
  // off. For /home/u/docs/new only the part up to Docs is known, so the text stays as given and
  // the flag stays on for the search on disk.
  auto items = resolve_rescan_items(store, paths, matcher(plain_settings()));
  EXPECT_EQ(items, (std::vector<RescanItem>{
                       {"/Home/U/Docs", docs, std::nullopt, false},
                       {"/home/u/docs/new", std::nullopt, docs, true},
                       {"/Data", std::nullopt, std::nullopt, false},
                   }))
      << "a path that keeps its case finds no root here";
}

}  // namespace
}  // namespace nv
