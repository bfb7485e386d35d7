/*
 * Checks the comparators that put search results in order by name, size, date, extension, folder
 * path and group, on small hand-made indexes and one large random one. Each comparator gives a
 * negative, zero or positive number, and the tests read only its sign. Path comparisons also need
 * a ranked table of parent paths, built from the live ids under the current SortGeneration, so
 * those tests add entries first, then list the ids, then build the table. Size and date can tie,
 * so sorted results are checked on top of a name-ordered list.
 */
#include "core/search/result_orders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/index/entry_names.h"
#include "core/search/parent_path_table.h"
#include "core/search/result_sorter.h"
#include "core/query/search_generation.h"
#include "core/search/search_fixtures.h"

namespace nv {
namespace {

class ResultOrdersTest : public ::testing::Test {
 protected:
  // Later adds get larger ids, and several tests rely on that: where names are equal, the entry
  // added first is the one expected first.
  EntryId add(std::string_view name, EntryId parent, bool folder, std::uint64_t size = 0,
              std::int64_t mtime = 100) {
    return s.insert_entry_next(name, parent, folder, size, mtime);
  }
  // The ids in name order, then stably sorted by `order`, as names.
  template <class Order>
  std::vector<std::string> sorted_paths(std::vector<EntryId> ids, const Order& order) {
    // The name order has to be laid down first: the second sort is stable, so entries that tie
    // under `order` keep it. Without this pass, ties would come out in whatever order the caller
    // listed the ids.
    std::stable_sort(ids.begin(), ids.end(), [&](EntryId a, EntryId b) { return compare_by_name(s, a, b) < 0; });
    std::stable_sort(ids.begin(), ids.end(), [&](EntryId a, EntryId b) { return order(a, b) < 0; });
    std::vector<std::string> out;
    for (EntryId id : ids) out.push_back(entry_path(s, id));
    return out;
  }
  std::vector<EntryId> all_live() const {
    std::vector<EntryId> ids;
    // Skips removed entries and the ids left as holes, which still count towards entry_total().
    for (EntryId id = 0; id < s.entry_total(); ++id)
      if (s.record(id).live()) ids.push_back(id);
    return ids;
  }
  IndexStore s;
};

TEST_F(ResultOrdersTest, KeysAndLabels) {
  struct Case {
    std::uint8_t byte;
    SortKey key;
    const char* label;
  } cases[] = {{0, SortKey::name, "Name"},
               {1, SortKey::path, "Path"},
               {2, SortKey::size, "Size"},
               {3, SortKey::extension, "Extension"},
               {4, SortKey::date_modified, "Date Modified"}};
  for (const auto& c : cases) {
    EXPECT_EQ(sort_key_from_byte(c.byte), c.key) << int(c.byte);
    EXPECT_EQ(sort_key_label(c.key), c.label) << int(c.byte);
  }
  // 5 is the first byte past the last key and 255 the largest a byte can hold; both must give an
  // empty optional, not a default key.
  EXPECT_FALSE(sort_key_from_byte(5).has_value());
  EXPECT_FALSE(sort_key_from_byte(255).has_value());
  // A key can tie when its comparator returns 0 for two different entries. Path cannot, because
  // equal folders fall through to the name and then to the id.
  EXPECT_TRUE(sort_key_can_tie(SortKey::size));
  EXPECT_TRUE(sort_key_can_tie(SortKey::date_modified));
  EXPECT_FALSE(sort_key_can_tie(SortKey::path));
}

TEST_F(ResultOrdersTest, NameComparesLowerCasedBytesThenStoredBytesThenId) {
  const EntryId r = add("/r", kNoEntry, true);
  const EntryId readme_lower = add("Readme", r, false);
  const EntryId readme_upper = add("README", r, false);
  const EntryId twin1 = add("same", r, false);
  const EntryId twin2 = add("same", r, false);
  // The first byte is 0xC3, above "z" (0x7A), so it sorts last only if bytes compare as unsigned;
  // as signed chars it would be negative and come first.
  const EntryId accented = add("\xC3\xA9t\xC3\xA9", r, false);  // été
  const EntryId zed = add("Zed", r, false);
  EXPECT_LT(compare_by_name(s, readme_upper, readme_lower), 0) << "README before Readme (0x45 < 0x65)";
  EXPECT_GT(compare_by_name(s, readme_lower, readme_upper), 0);
  EXPECT_LT(compare_by_name(s, twin1, twin2), 0) << "equal names: the smaller id first";
  EXPECT_EQ(compare_by_name(s, twin1, twin1), 0);
  EXPECT_LT(compare_by_name(s, zed, accented), 0) << "a non-ASCII first letter after every ASCII one";
  // Case does not separate names: the order the README shows.
  const EntryId readme_small = add("readme", r, false);
  const EntryId cherry = add("cherry", r, false);
  const EntryId banana = add("Banana", r, false);
  const EntryId apple = add("apple", r, false);
  // Lower-cased, the three readmes are equal, so stored bytes decide: README beats Readme at the
  // second letter (0x45 < 0x65), and both beat readme at the first (0x52 < 0x72).
  std::vector<EntryId> shown{cherry, readme_small, apple, readme_lower, banana, readme_upper};
  std::sort(shown.begin(), shown.end(), [&](EntryId a, EntryId b) { return compare_by_name(s, a, b) < 0; });
  std::vector<std::string> names;
  for (EntryId id : shown) names.emplace_back(s.name(id));
  EXPECT_EQ(names, (std::vector<std::string>{"apple", "Banana", "cherry", "README", "Readme", "readme"}));
  // The NameOrder holds the same order.
  refresh_name_order(s);
  const auto& order = s.name_order();
  // Strictly less between neighbours is enough: it proves the whole list ascending and free of
  // repeats.
  for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(compare_by_name(s, order[i - 1], order[i]), 0) << i;
}

TEST_F(ResultOrdersTest, SizePutsFoldersFirstAndTiesThem) {
  const EntryId r = add("/r", kNoEntry, true);
  // The folder sizes run against the names, so reading them would put a-folder first by size
  // instead of giving a tie.
  const EntryId f1 = add("b-folder", r, true, 999);
  const EntryId f2 = add("a-folder", r, true, 5);
  const EntryId big = add("big", r, false, 1u << 20);
  const EntryId small = add("small", r, false, 3);
  const EntryId small2 = add("also-small", r, false, 3);
  EXPECT_EQ(compare_by_size(s, f1, f2), 0) << "a folder's size is never looked at";
  EXPECT_LT(compare_by_size(s, f1, small), 0);
  EXPECT_LT(compare_by_size(s, small, big), 0);
  EXPECT_EQ(compare_by_size(s, small, small2), 0);
  // By name the list is a-folder, also-small, b-folder, big, small. The size pass then lifts both
  // folders to the front, keeps the two files of size 3 in name order and leaves big last.
  EXPECT_EQ(sorted_paths({big, small, f1, small2, f2}, SizeOrderCmp{s}),
            (std::vector<std::string>{"/r/a-folder", "/r/b-folder", "/r/also-small", "/r/small", "/r/big"}));
}

TEST_F(ResultOrdersTest, DateComparesSignedWithMissingTimesFirst) {
  const EntryId r = add("/r", kNoEntry, true);
  const EntryId missing = add("m", r, false, 0, kMissingTime);
  const EntryId negative = add("n", r, false, 0, -10);
  const EntryId later = add("l", r, true, 0, 500);
  const EntryId same = add("s", r, false, 0, 500);
  EXPECT_LT(compare_by_date(s, missing, negative), 0);
  EXPECT_LT(compare_by_date(s, negative, later), 0);
  EXPECT_EQ(compare_by_date(s, later, same), 0) << "equal times tie, file or folder";
}

TEST_F(ResultOrdersTest, ExtensionsThenNames) {
  const EntryId r = add("/r", kNoEntry, true);
  // The extension is the lower-cased text after the last dot, so a.tar.gz gives gz and .bashrc
  // gives bashrc. A trailing dot, no dot at all, or being a folder gives an empty one.
  struct Case {
    const char* name;
    bool folder;
    const char* ext;
  } cases[] = {{"notes.TXT", false, "txt"}, {"a.tar.gz", false, "gz"}, {".bashrc", false, "bashrc"},
               {"trailing.", false, ""},    {"plain", false, ""},      {"dir.d", true, ""},
               {"x.c", false, "c"}};
  std::vector<EntryId> ids;
  for (const auto& c : cases) {
    ids.push_back(add(c.name, r, c.folder));
    EXPECT_EQ(entry_extension(s, ids.back()), c.ext) << c.name;
  }
  // dir.d leads because its extension is empty and d sorts before p and t, not because it is a
  // folder. Then come bashrc, c, gz and txt.
  EXPECT_EQ(sorted_paths(ids, ExtensionOrderCmp{s}),
            (std::vector<std::string>{"/r/dir.d", "/r/plain", "/r/trailing.", "/r/.bashrc", "/r/x.c", "/r/a.tar.gz",
                                      "/r/notes.TXT"}));
}

TEST_F(ResultOrdersTest, PathIsTheByteOrderOfTheFolderPath) {
  // a, its subfolder x, and "a b" beside a: entries of a, then of "a b", then
  // of a/x, since a space (0x20) sorts before "/" (0x2F). Roots come first.
  const EntryId r = add("/r", kNoEntry, true);
  const EntryId r2 = add("/R2", kNoEntry, true);
  const EntryId a = add("a", r, true);
  const EntryId x = add("x", a, true);
  const EntryId ab = add("a b", r, true);
  const EntryId in_x = add("1", x, false);
  const EntryId in_ab = add("2", ab, false);
  const EntryId in_a = add("3", a, false);
  const EntryId same_name = add("3", ab, false);
  (void)r2;
  const std::uint64_t g = SortGeneration::load();
  auto ids = all_live();
  auto table = build_parent_path_table(s, ids, g);
  ASSERT_TRUE(table.has_value());
  // Entries without a parent look up kNoEntry, whose empty path ranks them ahead of everything
  // inside a folder.
  EXPECT_EQ(table->path(kNoEntry), "");
  EXPECT_EQ(table->path(a), "/r/a");
  EXPECT_EQ(table->path(x), "/r/a/x");
  // Parent paths in order are the empty one, /r, /r/a, /r/a b and /r/a/x; entries under the same
  // parent follow by name.
  EXPECT_EQ(sorted_paths(ids, FolderOrderCmp{s, *table}),
            (std::vector<std::string>{"/r", "/R2", "/r/a", "/r/a b", "/r/a/3", "/r/a/x", "/r/a b/2", "/r/a b/3",
                                      "/r/a/x/1"}));
  // The same name in two folders: Name decides by id, Path by folder.
  EXPECT_LT(compare_by_name(s, in_a, same_name), 0);
  EXPECT_LT(compare_by_folder(s, *table, in_a, same_name), 0);
  EXPECT_LT(compare_by_folder(s, *table, in_ab, in_x), 0);
}

TEST_F(ResultOrdersTest, PathTableRanksEqualPathsTogether) {
  // Two roots with the same name give two parents with one path: their
  // children compare by name only, exactly as comparing the path texts would.
  const EntryId r1 = add("/same", kNoEntry, true);
  const EntryId r2 = add("/same", kNoEntry, true);
  const EntryId b1 = add("b", r1, false);
  // The names run against the ids: if the two /same folders had separate ranks, b under the first
  // would come before a under the second.
  const EntryId a2 = add("a", r2, false);
  const EntryId empty_root = add("", kNoEntry, true);
  const EntryId under_empty = add("c", empty_root, false);
  const EntryId root_level = add("/top", kNoEntry, false);
  auto ids = all_live();
  auto table = build_parent_path_table(s, ids, SortGeneration::load());
  ASSERT_TRUE(table.has_value());
  // Only parents get a row, so the files b, a, c and /top add none. Rows with equal paths stay
  // separate and share a rank.
  EXPECT_EQ(table->size(), 4u) << "none, /same twice, and the empty root";
  EXPECT_EQ(table->rank(r1), table->rank(r2));
  EXPECT_GT(compare_by_folder(s, *table, b1, a2), 0);
  EXPECT_EQ(table->rank(kNoEntry), table->rank(empty_root)) << "an empty parent path ties with the roots'";
  EXPECT_GT(compare_by_folder(s, *table, under_empty, root_level), 0) << "then the name order decides: / before c";
}

TEST_F(ResultOrdersTest, PathTableGivesNothingWhenStale) {
  const EntryId r = add("/r", kNoEntry, true);
  add("a", r, false);
  auto ids = all_live();
  // A number one above the current generation is enough to count as stale, so the test need not
  // change the shared counter.
  EXPECT_FALSE(build_parent_path_table(s, ids, SortGeneration::load() + 1).has_value());
}

TEST_F(ResultOrdersTest, GroupOrderNewestFirstMissingLast) {
  const EntryId r = add("/r", kNoEntry, true);
  const EntryId old = add("f", r, false, 1, 100);
  const EntryId missing = add("f", r, false, 1, kMissingTime);
  const EntryId newest = add("f", r, false, 1, 900);
  const EntryId newest_too = add("f", r, false, 1, 900);
  // The two newest entries are listed with the larger id first. std::sort is not stable, so the
  // expected result depends on compare_by_group itself breaking the tie by id.
  std::vector<EntryId> ids{old, missing, newest_too, newest};
  std::sort(ids.begin(), ids.end(), [&](EntryId a, EntryId b) { return compare_by_group(s, a, b) < 0; });
  EXPECT_EQ(ids, (std::vector<EntryId>{newest, newest_too, old, missing}));
}

TEST_F(ResultOrdersTest, OrdersOverRandomIndexAgreeWithTheirDefinitions) {
  // Path through the table equals comparing the parent path texts; the total
  // orders never tie two different entries.
  s = test::make_random_index(7, 3000, 500);
  auto ids = all_live();
  auto table = build_parent_path_table(s, ids, SortGeneration::load());
  ASSERT_TRUE(table.has_value());
  std::mt19937_64 rng(1);
  for (int i = 0; i < 20000; ++i) {
    const EntryId a = ids[rng() % ids.size()];
    const EntryId b = ids[rng() % ids.size()];
    const int by_text = entry_lower_parent_path(s, a).compare(entry_lower_parent_path(s, b));
    const int want = by_text != 0 ? by_text : compare_by_name(s, a, b);
    const int got = compare_by_folder(s, *table, a, b);
    // The two values may differ in size, so only signs are compared; this check and the next
    // together also pin down zero.
    ASSERT_EQ(got < 0, want < 0) << entry_path(s, a) << " vs " << entry_path(s, b);
    ASSERT_EQ(got > 0, want > 0) << entry_path(s, a) << " vs " << entry_path(s, b);
    // Both draws can pick the same entry, which rightly compares as 0. Size and date are left out
    // below because different entries may tie there.
    if (a != b) {
      EXPECT_NE(compare_by_name(s, a, b), 0);
      EXPECT_NE(compare_by_extension(s, a, b), 0);
      EXPECT_NE(compare_by_group(s, a, b), 0);
      EXPECT_NE(got, 0);
    }
  }
}

}  // namespace
}  // namespace nv
