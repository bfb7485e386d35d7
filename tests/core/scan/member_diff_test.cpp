// diff_folder_listing: member paths of a compressed file become new entries
// below it.
#include <gtest/gtest.h>

#include "core/scan/member_diff.h"
#include "core/settings/settings.h"
#include "core/settings/settings_matcher.h"
#include "core/scan/diff_fixtures.h"

namespace nv {
namespace {

// diff_folder_listing is handed this type although it is private to the test, so it has to work
// with any member type that has these field names. The helpers below fill the struct by position,
// so the order of the fields matters as well.
struct Member {
  std::vector<std::string> components;
  std::uint64_t size = 0;
  std::int64_t mtime = kMissingTime;
  bool is_folder = false;
};

Member file_member(std::vector<std::string> c, std::uint64_t size = 1, std::int64_t mtime = 100) {
  return Member{std::move(c), size, mtime, false};
}
Member folder_member(std::vector<std::string> c, std::int64_t mtime = 200) {
  return Member{std::move(c), 0, mtime, true};
}

// Turns the four presets off so that only the arguments can leave a member out. Called without
// arguments it gives a matcher under which the tests expect each path to be kept, ".cache" and
// "node_modules" included.
ExclusionMatcher rules(std::vector<std::string> folders = {}, std::string files = {}, bool hidden = false) {
  Settings s;
  s.preset_temporary = s.preset_application = s.preset_system = s.skip_build_folders = false;
  s.exclude_folders = std::move(folders);
  s.exclude_files = std::move(files);
  s.skip_hidden = hidden;
  return build_exclusion_matcher(s);
}

// "path" or "path/" per entry, with its parent's position, in order.
std::vector<std::string> describe(const std::vector<PendingEntry>& out) {
  std::vector<std::string> texts;
  for (const PendingEntry& e : out) {
    std::string t = e.name + (e.is_folder ? "/" : "");
    // A pending parent prints as its position in the list, so "b.txt <0" hangs below the entry at
    // index 0. An existing parent prints as "<zip" whatever its id is, so these texts do not prove
    // which id was stored.
    t += e.parent.is_pending() ? " <" + std::to_string(e.parent.value) : " <zip";
    texts.push_back(t);
  }
  return texts;
}

// Only has to be an existing id, as the tests that use it never look it up in an index.
constexpr EntryId kZip = 7;

TEST(DiffFolderListing, FoldersNamedByPathsAreMadeOnceAndTakeALaterFolderMembersTime) {
  std::vector<PendingEntry> out;
  const std::vector<Member> members = {file_member({"a", "b.txt"}, 3, 30), folder_member({"a"}, 555),
                                       file_member({"a", "c.txt"})};
  // The path of b.txt creates "a" at position 0 before any member describes that folder. The later
  // folder member adds no entry and only supplies the time 555, so three members give three
  // entries: a, b.txt and c.txt.
  EXPECT_EQ(diff_folder_listing(out, ParentRef::existing(kZip), "/r/x.zip", members, rules()), 3u);
  EXPECT_EQ(describe(out), (std::vector<std::string>{"a/ <zip", "b.txt <0", "c.txt <0"}));
  EXPECT_EQ(out[0].mtime, 555);
  EXPECT_EQ(out[0].size, 0u);
  EXPECT_EQ(out[1].size, 3u);
  EXPECT_EQ(out[1].mtime, 30);
  for (const auto& e : out) EXPECT_EQ(e.in_archive, 1);
}

TEST(DiffFolderListing, APathMetAgainAddsNothing) {
  std::vector<PendingEntry> out;
  const std::vector<Member> members = {file_member({"a.txt"}, 1, 10), file_member({"a.txt"}, 2, 20),
                                       folder_member({"d"}, 5), folder_member({"d"}, 6),
                                       folder_member({"a.txt"}, 9)};
  // Five members leave two entries. The second "a.txt" and the folder member of the same name meet
  // a path already taken by a file, and the second "d" only replaces the time 5 with 6.
  EXPECT_EQ(diff_folder_listing(out, ParentRef::existing(kZip), "/x.zip", members, rules()), 2u);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].size, 1u);    // the first member of a path wins
  EXPECT_EQ(out[0].mtime, 10);   // a folder member does not lend a file its time
  EXPECT_EQ(out[1].mtime, 6);    // a folder member of a folder path does
}

TEST(DiffFolderListing, MemberBelowAFileMemberIsLeftOutNeverHungBelowTheFile) {
  // A file member "a" then "a/b.txt": an entry below a file would be taken for
  // a local file. A member whose path merely passes an earlier folder is kept.
  struct Case {
    const char* label;
    std::vector<Member> members;
    std::vector<std::string> want;
  } cases[] = {
      {"file then member below", {file_member({"a"}), file_member({"a", "b.txt"})}, {"a <zip"}},
      {"deeper below the file",
       {file_member({"a"}), file_member({"a", "d", "b.txt"}), folder_member({"a", "e"})},
       {"a <zip"}},
      {"archive-named file", {file_member({"in.zip"}), file_member({"in.zip", "c.txt"})}, {"in.zip <zip"}},
      {"folder made by a path first wins over a later file",
       {file_member({"a", "b.txt"}), file_member({"a"}), file_member({"a", "c.txt"})},
       {"a/ <zip", "b.txt <0", "c.txt <0"}},
  };
  // In the last case "a/b.txt" has already made the folder "a" at position 0. The file member "a"
  // is then a path met again and is dropped, and c.txt still finds the folder as its parent.
  for (const Case& c : cases) {
    std::vector<PendingEntry> out;
    diff_folder_listing(out, ParentRef::existing(kZip), "/r/x.zip", c.members, rules());
    EXPECT_EQ(describe(out), c.want) << c.label;
    // Checks the rule itself besides the expected texts: a parent position inside the list must
    // point at a folder entry.
    for (const PendingEntry& e : out) {
      if (e.parent.is_pending()) {
        EXPECT_TRUE(out[e.parent.value].is_folder) << c.label << ": " << e.name;
      }
    }
  }
}

TEST(DiffFolderListing, HiddenAndExcludedPrefixesLeaveOutEverythingBelow) {
  struct Case {
    const char* label;
    ExclusionMatcher matcher;
    // Expected entries without the final "y". The numbers are positions after skipping: with no
    // rules "keep" is entry 2, but once hidden names are left out it becomes entry 0, so
    // node_modules changes from "<2" to "<0".
    std::vector<std::string> want;
  } cases[] = {
      {"no rules", rules(), {".cache/ <zip", "x <0", "keep/ <zip", "node_modules/ <2", "m.js <3", "a.log <2"}},
      {"hidden", rules({}, {}, true), {"keep/ <zip", "node_modules/ <0", "m.js <1", "a.log <0"}},
      {"folder rule", rules({"node_modules"}), {".cache/ <zip", "x <0", "keep/ <zip", "a.log <2"}},
      {"file rule", rules({}, "*.log"), {".cache/ <zip", "x <0", "keep/ <zip", "node_modules/ <2", "m.js <3"}},
  };
  const std::vector<Member> members = {file_member({".cache", "x"}), file_member({"keep", "node_modules", "m.js"}),
                                       file_member({"keep", "a.log"}), file_member({".cache", "y"})};
  for (const Case& c : cases) {
    std::vector<PendingEntry> out;
    diff_folder_listing(out, ParentRef::existing(kZip), "/r/x.zip", members, c.matcher);
    // y follows x below .cache: a prefix seen as skipped, or seen, decides.
    auto got = describe(out);
    // "y" comes from the last member, so it ends the list whenever .cache is kept. Its parent 0
    // shows that the second path below .cache reuses the first folder entry. With hidden names
    // skipped there is no "y" to remove.
    if (!c.matcher.skip_hidden) {
      // Has to be an ASSERT, because back() and pop_back() on an empty vector are undefined. A
      // failure here also ends the test before the remaining cases run.
      ASSERT_FALSE(got.empty()) << c.label;
      ASSERT_EQ(got.back(), std::string("y <0")) << c.label;
      got.pop_back();
    }
    EXPECT_EQ(got, c.want) << c.label;
  }
}

TEST(DiffFolderListing, RulesSeeTheMemberAsAPathBelowTheCompressedFile) {
  std::vector<PendingEntry> out;
  // A path rule for a folder inside the compressed file.
  const std::vector<Member> members = {file_member({"in", "a"}), file_member({"out", "b"})};
  // The rule matches only if the member's components are joined to the path given as the third
  // argument, "in" becoming "/r/x.zip/in". As "in" takes up no position, "out" is entry 0 and "b"
  // refers to it.
  diff_folder_listing(out, ParentRef::existing(kZip), "/r/x.zip", members, rules({"/r/x.zip/in"}));
  EXPECT_EQ(describe(out), (std::vector<std::string>{"out/ <zip", "b <0"}));
}

TEST(DiffFolderListing, PositionsContinueAnExistingListBelowAPendingParent) {
  // Parent positions count from the start of the whole list, not from the first entry added by
  // this call. With two entries present, "d" lands at 2 and "f" at 3 with parent 2, while the
  // return value counts just the two additions.
  std::vector<PendingEntry> out(2);  // the diff already holds two entries
  out[1].name = "x.zip";
  const std::vector<Member> members = {file_member({"d", "f"})};
  EXPECT_EQ(diff_folder_listing(out, ParentRef::pending(1), "/r/x.zip", members, rules()), 2u);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[2].parent, ParentRef::pending(1));
  EXPECT_EQ(out[3].parent, ParentRef::pending(2));
}

TEST(DiffFolderListing, AppliedBelowTheCompressedFile) {
  testing::DiffIndex ix;
  const EntryId zip = ix.add("/r/x.zip", 10);
  FolderDiff d;
  const std::vector<Member> members = {file_member({"a", "b.txt"}), folder_member({"a", "c"})};
  // The one test here that goes on to apply the result, so pending positions must turn into real
  // ids below the zip. Folder "a" exists only through the path of b.txt, yet it counts as an
  // archive folder just like the explicit "a/c", which gives the count of 2.
  diff_folder_listing(d.new_entries, ParentRef::existing(zip), "/r/x.zip", members, rules());
  std::vector<FolderDiff> batch{d};
  EXPECT_EQ(apply_folder_diffs(ix.store, std::move(batch)), 3u);
  EXPECT_EQ(ix.live(), (std::multiset<std::string>{"/r/", "/r/x.zip", "/r/x.zip/a/", "/r/x.zip/a/b.txt",
                                                    "/r/x.zip/a/c/"}));
  EXPECT_EQ(ix.store.archive_folder_count(), 2u);
}

}  // namespace
}  // namespace nv
