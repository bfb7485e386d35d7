// ChildMatcher: one listed row takes one indexed child, preferring the exact
// name and its own kind, so re-listings keep ids.
#include <gtest/gtest.h>

#include "core/scan/child_match.h"
#include "core/scan/diff_fixtures.h"

namespace nv {
namespace {

TEST(ChildMatcher, LowerCasedKeyPrefersTheExactNameSoCaseTwinsKeepTheirIds) {
  testing::DiffIndex ix;
  const EntryId upper = ix.add("/r/Readme");
  const EntryId lower = ix.add("/r/readme");
  // Listed in either order, each row takes its own twin.
  for (bool upper_first : {true, false}) {
    // Each order needs a fresh matcher, as a taken child is used up. Both names share the key
    // "readme", so taking simply the oldest would hand "readme" the id of "Readme" when it is
    // listed first.
    ChildMatcher m(ix.store, ix.root_id, ChildMatcher::Key::lower);
    if (upper_first) {
      EXPECT_EQ(m.take("Readme", false), upper);
      EXPECT_EQ(m.take("readme", false), lower);
    } else {
      EXPECT_EQ(m.take("readme", false), lower);
      EXPECT_EQ(m.take("Readme", false), upper);
    }
    EXPECT_TRUE(m.empty());
  }
}

TEST(ChildMatcher, CaseOnlyRenameFindsTheOldEntryByItsLowerCasedName) {
  testing::DiffIndex ix;
  const EntryId old = ix.add("/r/Report.txt");
  ChildMatcher lower(ix.store, ix.root_id, ChildMatcher::Key::lower);
  EXPECT_EQ(lower.take("report.txt", false), old);
  // With the default key the names must agree byte for byte, so "report.txt" does not find
  // "Report.txt" and the row would count as new.
  ChildMatcher exact(ix.store, ix.root_id);
  EXPECT_EQ(exact.take("report.txt", false), kNoEntry);
}

TEST(ChildMatcher, SharedNamesAreTakenOneToOnePreferringTheRowsKindThenTheOldest) {
  testing::DiffIndex ix;
  const EntryId file1 = ix.add("/r/x");
  const EntryId file2 = ix.store.insert_entry_next("x", ix.root_id, false, 1, 100);
  const EntryId folder = ix.store.insert_entry_next("x", ix.root_id, true, 0, 100);
  ChildMatcher m(ix.store, ix.root_id);
  // The folder was inserted last but is taken first, since kind goes before age. The two files
  // then go in id order, and the fourth row finds nothing left.
  EXPECT_EQ(m.take("x", true), folder);
  EXPECT_EQ(m.take("x", false), file1);
  EXPECT_EQ(m.take("x", false), file2);
  EXPECT_EQ(m.take("x", false), kNoEntry);
}

TEST(ChildMatcher, LeftoversAreTheLiveChildrenNoRowTook) {
  testing::DiffIndex ix;
  const EntryId a = ix.add("/r/a");
  const EntryId b = ix.add("/r/b");
  const EntryId c = ix.add("/r/c");
  ChildMatcher m(ix.store, ix.root_id);
  // The matcher must heed removals made during its life: c can no longer be taken, nor does it
  // show up among the leftovers, where it would be removed twice.
  ix.store.remove_entries(std::vector<EntryId>{c});  // removed after the matcher was made
  EXPECT_EQ(m.take("c", false), kNoEntry);
  EXPECT_EQ(m.take("a", false), a);
  std::vector<EntryId> left;
  m.append_leftovers(left);
  EXPECT_EQ(left, std::vector<EntryId>{b});
}

}  // namespace
}  // namespace nv
