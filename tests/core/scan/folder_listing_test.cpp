/*
 * Tests list_folder, which turns one folder on disk into rows of name, size, time and kind,
 * without going into subfolders. Each test builds a real temporary folder, lists it, and compares
 * the rows after sorting them by name. The rows also say whether a walk should enter a child,
 * which links and network mounts must refuse. Exclusion rules are applied during the listing, and
 * a shared progress object can pause, cancel or end it from another thread. Permission cases come
 * in pairs: one test prepares the folder and starts a second process, where its Unprivileged twin
 * does the listing.
 */
#include "core/scan/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/base/paths.h"
#include "core/rules/exclusion_matcher.h"
#include "core/rules/rule_pattern.h"
#include "core/scan/scan_fixtures.h"

namespace nv {
namespace {

using namespace std::chrono_literals;
using testing::make_dir;
using testing::make_file;
using testing::make_link;
using testing::ScanTempDir;
using testing::set_mtime;

// Stops the whole run on a rule that does not compile, since a test going on without its rule
// would check something else.
RulePattern rule(std::string_view text) {
  std::optional<RulePattern> p = compile_rule_pattern(text);
  if (!p) std::abort();
  return *p;
}

// A folder gives its entries in no fixed order, so tests that look at rows by position sort them
// first.
std::vector<ListedChild> sorted(std::vector<ListedChild> rows) {
  std::sort(rows.begin(), rows.end(), [](const ListedChild& a, const ListedChild& b) { return a.name < b.name; });
  return rows;
}

// Sorted by bytes, so a leading dot comes before letters; the expected lists below are written in
// that order.
std::vector<std::string> names(const std::vector<ListedChild>& rows) {
  std::vector<std::string> out;
  for (const ListedChild& r : rows) out.push_back(r.name);
  std::sort(out.begin(), out.end());
  return out;
}

// The default matcher excludes nothing, and each call gets its own progress, so no pause or stop
// carries over from another listing.
Result<std::vector<ListedChild>> list(const std::string& path, const ExclusionMatcher& m = {}) {
  auto p = new_index_progress();
  return list_folder(path, m, *p);
}

TEST(FolderListing, RowsOfFilesFoldersAndLinks) {
  ScanTempDir tmp;
  make_file(tmp / "a.txt", 1234);
  // The fraction is one nanosecond short of the next second; the row must still say 1600000000,
  // not round up.
  set_mtime(tmp / "a.txt", 1600000000, 999999999);
  make_dir(tmp / "sub");
  make_file(tmp / "sub/inner", 7);
  // Set after "inner" is made, because creating a file in a folder renews the folder's own time.
  set_mtime(tmp / "sub", 1500000000);
  // The link's text is three bytes long, which is the size its row shows below.
  make_link("sub", tmp / "to-sub");
  make_link("missing-target", tmp / "dangling");
  // Without follow=false the time would go to "sub" and spoil the value set above.
  set_mtime(tmp / "to-sub", 1400000000, 0, /*follow=*/false);

  auto rows = list(tmp.path());
  ASSERT_TRUE(rows) << rows.error().message();
  std::vector<ListedChild> got = sorted(*rows);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (ListedChild{"a.txt", 1234, 1600000000, 0, 0, ""}));
  EXPECT_EQ(got[1].name, "dangling");
  EXPECT_EQ(got[1].size, std::string("missing-target").size());  // the link's own size
  EXPECT_EQ(got[2], (ListedChild{"sub", 0, 1500000000, 1, 1, ""}));
  // A link to a folder is a file row with its own size and time, never entered.
  EXPECT_EQ(got[3], (ListedChild{"to-sub", 3, 1400000000, 0, 0, ""}));
}

TEST(FolderListing, TimesBefore1970TruncateTowardZero) {
  ScanTempDir tmp;
  make_file(tmp / "old");
  set_mtime(tmp / "old", -86400);
  make_file(tmp / "half");
  set_mtime(tmp / "half", -2, 500000000);  // -1.5 s
  auto rows = list(tmp.path());
  ASSERT_TRUE(rows);
  std::vector<ListedChild> got = sorted(*rows);
  EXPECT_EQ(got[0].name, "half");
  // -2 s plus half a second is -1.5 s. Dropping the fraction toward zero gives -1, where rounding
  // down would give -2.
  EXPECT_EQ(got[0].mtime, -1);
  EXPECT_EQ(got[1].mtime, -86400);
}

TEST(FolderListing, NamesThatAreNotUtf8AreReplacedButStillReachable) {
  ScanTempDir tmp;
  make_file(tmp / "bad\xff.txt", 3);
  make_dir(tmp / "dir\xfe");
  make_file(tmp / "dir\xfe/inside");
  auto rows = list(tmp.path());
  ASSERT_TRUE(rows);
  std::vector<ListedChild> got = sorted(*rows);
  ASSERT_EQ(got.size(), 2u);
  // The byte ff cannot stand in UTF-8, so the name shows U+FFFD (EF BF BD) in its place, while
  // disk_name keeps the true bytes. Without those the file could not be opened again.
  EXPECT_EQ(got[0].name, "bad\xEF\xBF\xBD.txt");
  EXPECT_EQ(got[0].disk_name, "bad\xff.txt");
  EXPECT_EQ(got[1].name, "dir\xEF\xBF\xBD");
  EXPECT_EQ(got[1].descend, 1);
  // The walk goes on by the name on disk.
  auto inner = list(join_path(tmp.path(), on_disk_name(got[1])));
  ASSERT_TRUE(inner) << inner.error().message();
  EXPECT_EQ(names(*inner), std::vector<std::string>{"inside"});
}

TEST(FolderListing, VeryLongNames) {
  ScanTempDir tmp;
  // 255 bytes is the longest name common Linux file systems take. The accented name has 127
  // letters of two bytes, 254 in all, as one more letter would pass the limit.
  const std::string ascii(255, 'n');
  std::string accented;
  for (int i = 0; i < 127; ++i) accented += "\xC3\xA9";  // 254 bytes
  make_file(tmp / ascii, 1);
  make_dir(tmp / accented);
  auto rows = list(tmp.path());
  ASSERT_TRUE(rows);
  EXPECT_EQ(names(*rows), (std::vector<std::string>{ascii, accented}));
}

TEST(FolderListing, ExcludedFolderIsEmptyEvenWhenMissing) {
  ExclusionMatcher m;
  // The path does not exist, so an empty success shows that the rules are asked before a failure
  // to open the folder can count.
  m.folder_rules.push_back(rule("/nowhere/at/all"));
  auto rows = list("/nowhere/at/all", m);
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->empty());
  // A folder below an excluded one is excluded too.
  rows = list("/nowhere/at/all/deeper", m);
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->empty());
}

TEST(FolderListing, HiddenNamesAndRules) {
  ScanTempDir tmp;
  for (const char* f : {".hidden", "a.b", ".x.tmp", "y.tmp", "keep"}) make_file(tmp / f);
  make_dir(tmp / "node_modules");
  make_dir(tmp / ".config");

  ExclusionMatcher hide;
  hide.skip_hidden = true;
  auto rows = list(tmp.path(), hide);
  ASSERT_TRUE(rows);
  // Only a leading dot hides a name: "a.b" stays.
  EXPECT_EQ(names(*rows), (std::vector<std::string>{"a.b", "keep", "node_modules", "y.tmp"}));

  // Without skip_hidden, dot names are tested by the rules like any other.
  ExclusionMatcher rules;
  // The two rule lists are kept apart by kind: "*.tmp" drops ".x.tmp" and "y.tmp", and
  // "node_modules" drops the folder.
  rules.file_rules.push_back(rule("*.tmp"));
  rules.folder_rules.push_back(rule("node_modules"));
  rows = list(tmp.path(), rules);
  ASSERT_TRUE(rows);
  EXPECT_EQ(names(*rows), (std::vector<std::string>{".config", ".hidden", "a.b", "keep"}));

  // A path rule for files sees the child's full path.
  ExclusionMatcher path_rule;
  path_rule.file_rules.push_back(rule(tmp / "keep"));
  rows = list(tmp.path(), path_rule);
  ASSERT_TRUE(rows);
  EXPECT_EQ(names(*rows), (std::vector<std::string>{".config", ".hidden", ".x.tmp", "a.b", "node_modules", "y.tmp"}));
}

// Tells when a file can be tested by its bare name, so that no full path has to be built for it.
// Patterns without a slash need only the name. A slash in a file or include-only rule needs the
// path, and so does having a folder rule at all, even a plain name such as "node_modules".
TEST(FolderListing, WhichRulesNeedTheFilePath) {
  struct Case {
    std::vector<const char*> folder, file, only;
    bool want;
  } cases[] = {
      {{}, {}, {}, false},
      {{}, {"*.tmp", "core", "x*", "*cache*", "a?c", "regex:^a"}, {}, false},
      {{}, {}, {"*.pdf"}, false},
      {{"node_modules"}, {}, {}, true},
      {{}, {"/tmp/*.log"}, {}, true},
      {{}, {"regex:a/b"}, {}, true},
      {{}, {}, {"/home/u/x"}, true},
  };
  for (const Case& c : cases) {
    ExclusionMatcher m;
    for (const char* r : c.folder) m.folder_rules.push_back(rule(r));
    for (const char* r : c.file) m.file_rules.push_back(rule(r));
    for (const char* r : c.only) m.include_only_rules.push_back(rule(r));
    EXPECT_EQ(file_tests_need_path(m), c.want) << (c.file.empty() ? "" : c.file[0]);
  }
}

// list_folder takes the mount source as a plain function, which cannot capture a test's local set,
// so the set is reached through this pointer. It must point to a living set before fake_network is
// called.
PathSet* fake_mounts = nullptr;
NetworkMounts fake_network() { return std::make_shared<const PathSet>(*fake_mounts); }

TEST(FolderListing, NetworkMountPointIsListedButNotEntered) {
  ScanTempDir tmp;
  make_dir(tmp / "share");
  make_dir(tmp / "local");
  PathSet set;
  // The doubled and trailing slashes are deliberate: the mount must still be matched with the
  // child path "share".
  set.insert(tmp.path() + "//share/");
  fake_mounts = &set;
  auto p = new_index_progress();
  auto rows = list_folder(tmp.path(), ExclusionMatcher{}, *p, &fake_network);
  ASSERT_TRUE(rows);
  std::vector<ListedChild> got = sorted(*rows);
  EXPECT_EQ(got[0].name, "local");
  EXPECT_EQ(got[0].descend, 1);
  EXPECT_EQ(got[1].name, "share");
  EXPECT_EQ(got[1].is_folder, 1);
  EXPECT_EQ(got[1].descend, 0);
}

TEST(FolderListing, MissingFolderOrFileIsAnError) {
  ScanTempDir tmp;
  make_file(tmp / "file");
  // A path to a plain file gives the same error kind as a missing one, so callers see in both
  // cases that no such folder is there.
  for (std::string p : {tmp / "missing", tmp / "file"}) {
    auto rows = list(p);
    ASSERT_FALSE(rows) << p;
    EXPECT_EQ(rows.error().kind(), IoErrorKind::not_found) << p;
  }
}

TEST(FolderListing, StopWhilePausedCancels) {
  ScanTempDir tmp;
  make_file(tmp / "x");
  auto p = new_index_progress();
  // Set before the thread starts, so the listing meets the pause from its first check.
  p->paused->store(true);
  std::atomic<bool> done = false;
  Result<std::vector<ListedChild>> rows;
  std::thread t([&] {
    rows = list_folder(tmp.path(), ExclusionMatcher{}, *p);
    done = true;
  });
  std::this_thread::sleep_for(100ms);
  // An unpaused listing of one file would long be finished after this wait.
  EXPECT_FALSE(done);
  // The pause is never lifted, so the waiting listing must watch stop as well, or the join below
  // would hang.
  p->stop = true;
  t.join();
  // rows is written by the thread without a lock, so it may be read only after the join.
  ASSERT_FALSE(rows);
  EXPECT_TRUE(rows.error().is_cancelled());
}

TEST(FolderListing, StopIndexingWhilePausedLetsTheListingFinish) {
  ScanTempDir tmp;
  make_file(tmp / "x");
  auto p = new_index_progress();
  p->paused->store(true);
  Result<std::vector<ListedChild>> rows;
  std::thread t([&] { rows = list_folder(tmp.path(), ExclusionMatcher{}, *p); });
  std::this_thread::sleep_for(60ms);
  // Unlike stop, end_scan does not cancel: it releases the paused listing, which then returns its
  // complete rows.
  p->end_scan = true;
  t.join();
  ASSERT_TRUE(rows);
  EXPECT_EQ(names(*rows), std::vector<std::string>{"x"});
}

// Permissions are tested as another user than root, in a fresh process (see
// run_unprivileged_case).
TEST(FolderListing, DeniedFolderIsAPermissionError) {
  ScanTempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  make_dir(tmp / "closed");
  // Made before the mode drops to 0, after which an ordinary user could not create it.
  make_file(tmp / "closed/secret");
  ::chmod((tmp / "closed").c_str(), 0);
  // The name passed is that of the Unprivileged test below, so the two must be renamed together.
  EXPECT_EQ(testing::run_unprivileged_case("DeniedFolderIsAPermissionError", tmp.path()), testing::kCasePassed);
}

TEST(Unprivileged, DeniedFolderIsAPermissionError) {
  const char* dir = testing::unprivileged_case_dir();
  // In an ordinary run there is no prepared folder, so the test is skipped instead of failing.
  if (dir == nullptr) GTEST_SKIP() << "runs in a process of its own";
  auto rows = list(std::string(dir) + "/closed");
  // A failed ASSERT leaves the test here, before finish_unprivileged_case is reached.
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().kind(), IoErrorKind::permission_denied) << rows.error().message();
  testing::finish_unprivileged_case();
}

TEST(FolderListing, EntriesWhoseMetadataCannotBeReadAreStillListed) {
  ScanTempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  make_dir(tmp / "readonly");
  make_file(tmp / "readonly/f", 99);
  make_dir(tmp / "readonly/d");
  // Readable but not searchable: names can be read, metadata cannot.
  ::chmod((tmp / "readonly").c_str(), 0644);
  EXPECT_EQ(testing::run_unprivileged_case("EntriesWhoseMetadataCannotBeReadAreStillListed", tmp.path()),
            testing::kCasePassed);
}

TEST(Unprivileged, EntriesWhoseMetadataCannotBeReadAreStillListed) {
  const char* dir = testing::unprivileged_case_dir();
  if (dir == nullptr) GTEST_SKIP() << "runs in a process of its own";
  auto rows = list(std::string(dir) + "/readonly");
  ASSERT_TRUE(rows) << rows.error().message();
  std::vector<ListedChild> got = sorted(*rows);
  ASSERT_EQ(got.size(), 2u);
  // The kind comes from the folder's own word; size 0 and no time.
  EXPECT_EQ(got[0], (ListedChild{"d", 0, kMissingTime, 1, 1, ""}));
  // The file really holds 99 bytes; size 0 shows that its metadata was out of reach and that the
  // row was kept all the same.
  EXPECT_EQ(got[1], (ListedChild{"f", 0, kMissingTime, 0, 0, ""}));
  testing::finish_unprivileged_case();
}

}  // namespace
}  // namespace nv
