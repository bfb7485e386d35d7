// ListingMatch: the one decision of every re-listing, row by row, under each
// caller's options: the scan and the exclusion relisting (exact names), the
// change applier (lower-cased names, a case-only rename replaces) and the
// server merge (exact names, folder times count).
#include "core/scan/listing_match.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scan/diff_fixtures.h"

namespace nv {
namespace {

// A child already in the index. The defaults describe a plain file, so {"a"} in the table means a
// file of size 1 and time 100; folders spell out all four values.
struct Child {
  std::string name;
  bool folder = false;
  std::uint64_t size = 1;
  std::int64_t mtime = 100;
};

// One listed row with the outcome it should get. Rows are matched in the order written, and an
// earlier row can use up the child a later one would have taken.
struct Row {
  std::string name;
  bool folder = false;
  std::uint64_t size = 1;
  std::int64_t mtime = 100;
  RowStanding want = RowStanding::unchanged;
  int old = -1;  // the child it takes (position in the case's children), -1: none
};

// Positions in old and leftovers count from 0 in children, and the test turns them into entry ids
// after inserting the children in that order.
struct Case {
  std::string what;
  ListingMatchOptions options;
  std::vector<Child> children;
  std::vector<Row> rows;
  std::vector<int> leftovers;  // positions of the children no row took
};

// All defaults: names compare exactly, and a folder's changed time does not make it changed.
constexpr ListingMatchOptions kScan{};
// The lower-cased key finds "Report.txt" for "report.txt"; exact_name_replaces then makes that row
// replaced, where it would otherwise be unchanged.
constexpr ListingMatchOptions kApplier{.key = ChildMatcher::Key::lower, .exact_name_replaces = true};
constexpr ListingMatchOptions kServer{.folder_times = true};

using S = RowStanding;

// Gives failures a readable word. The test compares these words, so a new standing needs its own
// case here: two unnamed ones would both read "?" and pass as equal.
const char* text(RowStanding s) {
  switch (s) {
    case S::added: return "added";
    case S::replaced: return "replaced";
    case S::unchanged: return "unchanged";
    case S::changed: return "changed";
  }
  return "?";
}

// The table is built once, at the first call, and lives until the program ends, so the reference
// stays valid. In it, a change of kind outranks a change of size: file "x" of size 1 listed as a
// folder of size 0 is replaced, not changed. A replaced child is handed back as old and is no
// leftover, so a caller learns of it only from the match.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"unchanged file and folder", kScan, {{"a"}, {"d", true, 0, 200}},
       {{"a", false, 1, 100, S::unchanged, 0}, {"d", true, 0, 200, S::unchanged, 1}}, {}},
      {"size change", kScan, {{"a"}}, {{"a", false, 2, 100, S::changed, 0}}, {}},
      {"time change", kScan, {{"a"}}, {{"a", false, 1, 101, S::changed, 0}}, {}},
      {"folder time is the folder's own walk's", kScan, {{"d", true, 0, 200}},
       {{"d", true, 0, 999, S::unchanged, 0}}, {}},
      {"file became a folder", kScan, {{"x"}}, {{"x", true, 0, 100, S::replaced, 0}}, {}},
      {"folder became a file", kScan, {{"x", true, 0, 200}}, {{"x", false, 1, 100, S::replaced, 0}}, {}},
      {"new row, gone child", kScan, {{"old"}}, {{"new", false, 1, 100, S::added, -1}}, {0}},
      {"case-only rename under exact names: new entry, old one left over", kScan, {{"Report.txt"}},
       {{"report.txt", false, 1, 100, S::added, -1}}, {0}},
      {"duplicate names one to one, then added", kScan, {{"x", false, 1, 100}, {"x", false, 2, 100}},
       {{"x", false, 1, 100, S::unchanged, 0},
        {"x", false, 5, 100, S::changed, 1},  // the oldest left, whatever its size
        {"x", false, 3, 100, S::added, -1}},
       {}},
      {"duplicate names: a row prefers its own kind", kScan, {{"x"}, {"x", true, 0, 200}},
       {{"x", true, 0, 200, S::unchanged, 1}, {"x", false, 1, 100, S::unchanged, 0}}, {}},

      {"case-only rename under lower-cased names replaces", kApplier, {{"Report.txt"}},
       {{"report.txt", false, 1, 100, S::replaced, 0}}, {}},
      {"case-only rename kept when exact names do not count",
       {.key = ChildMatcher::Key::lower},
       {{"Report.txt"}},
       {{"report.txt", false, 1, 100, S::unchanged, 0}},
       {}},
      {"case twins keep their ids in either order", kApplier, {{"Readme"}, {"readme"}},
       {{"readme", false, 1, 100, S::unchanged, 1}, {"Readme", false, 1, 100, S::unchanged, 0}}, {}},
      {"kind change under lower-cased names", kApplier, {{"Data"}}, {{"data", true, 0, 100, S::replaced, 0}}, {}},
      {"size change under lower-cased names", kApplier, {{"a"}}, {{"a", false, 5, 100, S::changed, 0}}, {}},

      {"server folder time counts", kServer, {{"d", true, 0, 200}}, {{"d", true, 0, 300, S::changed, 0}}, {}},
      {"server folder with its time", kServer, {{"d", true, 0, 200}}, {{"d", true, 0, 200, S::unchanged, 0}}, {}},
      {"server file size change", kServer, {{"f"}}, {{"f", false, 9, 100, S::changed, 0}}, {}},
      {"server kind change", kServer, {{"f"}}, {{"f", true, 0, 100, S::replaced, 0}}, {}},
  };
  return all;
}

TEST(ListingMatch, EachRowStandsAsItsCallerExpects) {
  for (const Case& c : cases()) {
    testing::DiffIndex ix;
    std::vector<EntryId> ids;
    for (const Child& ch : c.children)
      ids.push_back(ix.store.insert_entry_next(ch.name, ix.root_id, ch.folder, ch.size, ch.mtime));
    // One matcher serves all rows of a case, as it has to remember which children are taken. For
    // two children "x" of sizes 1 and 2, the row of size 5 comes second, gets the second child and
    // is changed; the third row finds none and is added.
    ListingMatch m(ix.store, ix.root_id, c.options);
    for (const Row& r : c.rows) {
      // An old of -1 becomes kNoEntry, the id a match carries when the row took no child.
      const RowMatch want{r.want, r.old < 0 ? kNoEntry : ids[static_cast<size_t>(r.old)]};
      const RowMatch got = m.match(r.name, r.folder, r.size, r.mtime);
      EXPECT_STREQ(text(got.standing), text(want.standing)) << c.what << ": row " << r.name;
      EXPECT_EQ(got.old, want.old) << c.what << ": row " << r.name;
    }
    std::vector<EntryId> left, want_left;
    // Asked only after the last row, since until then a child without a row might still be taken.
    m.append_leftovers(left);
    for (int k : c.leftovers) want_left.push_back(ids[static_cast<size_t>(k)]);
    // Compares whole vectors, so an extra, missing or misplaced id fails the case.
    EXPECT_EQ(left, want_left) << c.what;
  }
}

TEST(ListingMatch, ChildrenRemovedAfterItWasMadeAreNeitherTakenNorLeftOver) {
  testing::DiffIndex ix;
  const EntryId a = ix.add("/r/a");
  const EntryId b = ix.add("/r/b");
  ListingMatch m(ix.store, ix.root_id);
  ix.store.remove_entries(std::vector<EntryId>{a});
  // Name, kind, size and time all equal those of a, yet the row is added: a removed entry must not
  // be revived under its old id.
  EXPECT_EQ(m.match("a", false, 1, 100), (RowMatch{RowStanding::added, kNoEntry}));
  std::vector<EntryId> left;
  m.append_leftovers(left);
  // Only b is left; a was removed already, and reporting it would have the caller remove it again.
  EXPECT_EQ(left, std::vector<EntryId>{b});
}

}  // namespace
}  // namespace nv
