/*
 * Checks that matches in name order are folded into groups of files with the same exact name and
 * size, each shown by one representative. Members stand newest first, then by smaller id, with
 * missing times last; the list keeps name order, and input_count less hidden gives its length. A
 * run is tied to a generation number: if the current one differs or changes midway, the result is
 * empty. Small hand-made cases fix these rules, and larger ones compare the sort methods,
 * cancellation and random indexes with expected results.
 */
#include "core/search/grouping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "core/base/thread_pool.h"
#include "core/search/result_orders.h"
#include "core/query/search_generation.h"
#include "core/search/search_fixtures.h"

namespace nv {
namespace {

// Each test gets a fresh store holding one root folder. That root is itself a live entry, so
// group() counts it as a match and it comes first in the expected lists.
class GroupingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The generation is shared by all tests in the process, so moving on from the current value
    // keeps this test apart from numbers used before it.
    generation_ = SortGeneration::load() + 100;
    SortGeneration::store(generation_);
    root_ = s.insert_entry_next("/r", kNoEntry, true, 0, 0);
  }
  EntryId file(std::string_view name, std::uint64_t size, std::int64_t mtime = 100) {
    return s.insert_entry_next(name, root_, false, size, mtime);
  }
  EntryId folder(std::string_view name) { return s.insert_entry_next(name, root_, true, 0, 100); }
  // Every live entry, in name order.
  std::vector<EntryId> matches() const {
    std::vector<EntryId> ids;
    for (EntryId id = 0; id < s.entry_total(); ++id)
      if (s.record(id).live()) ids.push_back(id);
    // Grouping walks runs of equal names, so its input has to be sorted this way first.
    std::sort(ids.begin(), ids.end(), [&](EntryId a, EntryId b) { return compare_by_name(s, a, b) < 0; });
    return ids;
  }
  // A fatal assertion cannot be used in a function that returns a value. A failed run is therefore
  // recorded and an empty result returned, so that the empty optional is not dereferenced.
  GroupedMatches group() {
    auto m = matches();
    auto g = group_identical_files(s, m, generation_);
    EXPECT_TRUE(g.has_value());
    return g ? std::move(*g) : GroupedMatches{};
  }

  IndexStore s;
  EntryId root_ = kNoEntry;
  std::uint64_t generation_ = 0;
};

TEST_F(GroupingTest, EmptyInput) {
  auto g = group_identical_files(s, {}, generation_);
  ASSERT_TRUE(g.has_value());
  EXPECT_TRUE(g->list.empty());
  EXPECT_TRUE(g->info.groups.empty());
  EXPECT_EQ(g->info.input_count, 0u);
  EXPECT_EQ(g->info.hidden, 0u);
}

TEST_F(GroupingTest, NamesThatDifferInCaseAreNotIdentical) {
  const EntryId upper = file("Report.pdf", 10);
  const EntryId lower = file("report.pdf", 10);
  auto g = group();
  EXPECT_TRUE(g.info.groups.empty());
  EXPECT_EQ(g.list, (std::vector<EntryId>{root_, upper, lower}));
  // The root and both files are counted.
  EXPECT_EQ(g.info.input_count, 3u);
}

TEST_F(GroupingTest, EqualTimesTheSmallerIdRepresents) {
  const EntryId first = file("a.txt", 5, 300);
  const EntryId second = file("a.txt", 5, 300);
  auto g = group();
  ASSERT_EQ(g.info.groups.size(), 1u);
  // With both times at 300 only the id decides, so the file inserted first leads.
  EXPECT_EQ(g.info.groups.at(first), (std::vector<EntryId>{first, second}));
  EXPECT_EQ(g.list, (std::vector<EntryId>{root_, first}));
  EXPECT_EQ(g.info.hidden, 1u);
}

TEST_F(GroupingTest, FolderAndFilesOfTwoSizes) {
  // One folder and three files of sizes 10, 10 and 20, all named "x": the
  // folder, the size-20 file and one representative of the two size-10 files.
  const EntryId dir = folder("x");
  const EntryId ten_old = file("x", 10, 100);
  const EntryId twenty = file("x", 20, 500);
  const EntryId ten_new = file("x", 10, 200);
  auto g = group();
  // The representative ten_new has a greater id than twenty and so follows it, although ten_old
  // came before twenty.
  EXPECT_EQ(g.list, (std::vector<EntryId>{root_, dir, twenty, ten_new}));
  ASSERT_EQ(g.info.groups.size(), 1u);
  EXPECT_EQ(g.info.groups.at(ten_new), (std::vector<EntryId>{ten_new, ten_old}));
  EXPECT_EQ(g.info.hidden, 1u);
  EXPECT_EQ(g.info.input_count, 5u);
}

TEST_F(GroupingTest, MissingTimeNeverRepresentsAndComesLast) {
  const EntryId missing = file("m", 1, kMissingTime);
  // A negative time is still a time: this file leads even though an entry without a time has a
  // smaller id.
  const EntryId old = file("m", 1, -100);
  const EntryId missing2 = file("m", 1, kMissingTime);
  auto g = group();
  ASSERT_EQ(g.info.groups.size(), 1u);
  EXPECT_EQ(g.info.groups.at(old), (std::vector<EntryId>{old, missing, missing2}));
  EXPECT_EQ(g.list, (std::vector<EntryId>{root_, old}));
}

TEST_F(GroupingTest, InterleavedSizesStillGroupAndListComesOutInNameOrder) {
  // Within the run of "n" the representative of size 1 is a later id than the
  // size-2 file before it: the final name sort puts the list back in order.
  const EntryId a1 = file("n", 1, 100);
  const EntryId b2 = file("n", 2, 100);
  const EntryId c1 = file("n", 1, 900);
  const EntryId d3 = file("n", 3, 100);
  const EntryId e2 = file("n", 2, 50);
  auto g = group();
  // The sizes run 1, 2, 1, 3, 2. Size 1 is met first, yet its representative c1 is listed after
  // b2; d3 has no partner and stays a plain row.
  EXPECT_EQ(g.list, (std::vector<EntryId>{root_, b2, c1, d3}));
  EXPECT_EQ(g.info.groups.at(c1), (std::vector<EntryId>{c1, a1}));
  EXPECT_EQ(g.info.groups.at(b2), (std::vector<EntryId>{b2, e2}));
  EXPECT_EQ(g.info.hidden, 2u);
}

TEST_F(GroupingTest, GroupSizesAcrossEverySortMethod) {
  // 2..20 members: insertion sort; 21..8192: in-place sort; 8193: the parallel
  // sort. Every method gives group order.
  NamedPool pool("search-sort", 4);
  for (std::size_t members : {std::size_t{2}, std::size_t{20}, std::size_t{21}, std::size_t{8192},
                              std::size_t{8193}}) {
    // Ids belong to one store, so replacing it means inserting the root again and collecting new
    // ids.
    s = IndexStore();
    root_ = s.insert_entry_next("/r", kNoEntry, true, 0, 0);
    std::vector<EntryId> ids;
    // Times repeat after 97 files, so the two largest groups hold many ties that only the id can
    // settle. With 20 members the last file is newest; with 8192 it is the 97th, the first to have
    // time 96.
    for (std::size_t i = 0; i < members; ++i) ids.push_back(file("same.bin", 42, static_cast<std::int64_t>(i % 97)));
    auto m = matches();
    auto g = pool.execute([&] { return group_identical_files(s, m, generation_); });
    ASSERT_TRUE(g.has_value()) << members;
    // The expected order uses the same comparison as grouping, so this checks the sort methods
    // against each other; the small tests above fix what the order means.
    std::sort(ids.begin(), ids.end(), [&](EntryId a, EntryId b) { return compare_by_group(s, a, b) < 0; });
    ASSERT_EQ(g->info.groups.size(), 1u) << members;
    EXPECT_EQ(g->info.groups.begin()->first, ids.front()) << members;
    EXPECT_EQ(g->info.groups.begin()->second, ids) << members;
    EXPECT_EQ(g->info.hidden, members - 1) << members;
    EXPECT_EQ(g->list, (std::vector<EntryId>{root_, ids.front()})) << members;
  }
}

TEST_F(GroupingTest, StaleGenerationGivesNothing) {
  for (int i = 0; i < 8193; ++i) file("big", 1, i % 13);
  auto m = matches();
  // The store still holds generation_, so the number passed here is not the current one from the
  // start.
  EXPECT_FALSE(group_identical_files(s, m, generation_ + 1).has_value());
}

TEST_F(GroupingTest, ChangeWhileAGroupOf8193IsSortedGivesNothing) {
  // A newer search starts while grouping runs (from another thread, as the
  // window would): grouping either finished before the change, or gives
  // nothing. Repeated so that the change lands in the run walk, the member
  // sort and the final sort.
  for (int i = 0; i < 8193; ++i) file("big", 1, i % 13);
  for (int i = 0; i < 30000; ++i) file(std::to_string(i), 2, 0);
  auto m = matches();
  NamedPool pool("search-sort", 4);
  int cancelled = 0;
  for (int round = 0; round < 20; ++round) {
    const std::uint64_t g = SortGeneration::load() + 1;
    // This must be stored before the thread starts, or grouping would find itself stale at once
    // and no round could finish.
    SortGeneration::store(g);
    std::optional<GroupedMatches> out;
    std::thread t([&] { out = pool.execute([&] { return group_identical_files(s, m, g); }); });
    // The delay grows from 0 to 3800 microseconds, which moves the change to a later point in each
    // round.
    std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
    SortGeneration::store(g + 1);
    // The thread writes to out by reference, so out may be read only after the join.
    t.join();
    if (!out) {
      ++cancelled;
      continue;
    }
    // Finished before the change: then it is complete and right.
    EXPECT_EQ(out->info.hidden, 8192u);
    // The root, one representative of the 8193 equal files and 30000 files with names of their
    // own.
    EXPECT_EQ(out->list.size(), 30002u);
  }
  // Had every round finished in time, the cancelled path would not have been tried at all.
  EXPECT_GT(cancelled, 0);
}

TEST_F(GroupingTest, RandomIndexEqualsTheDefinition) {
  for (std::uint64_t seed : {1, 2, 3, 4}) {
    s = test::make_random_index(seed, 4000, 800);
    auto m = test::reference_matches(s, {});
    auto g = group_identical_files(s, m, generation_);
    ASSERT_TRUE(g.has_value());
    auto want = test::reference_groups(s, m);
    EXPECT_EQ(g->list, want.list) << "seed " << seed;
    EXPECT_EQ(g->info.hidden, want.hidden) << "seed " << seed;
    EXPECT_EQ(g->info.input_count, m.size()) << "seed " << seed;
    // Equal counts, together with every wanted representative being found below, rule out extra
    // groups.
    ASSERT_EQ(g->info.groups.size(), want.groups.size()) << "seed " << seed;
    for (const auto& [rep, members] : want.groups) {
      ASSERT_TRUE(g->info.groups.contains(rep)) << "seed " << seed << " rep " << rep;
      EXPECT_EQ(g->info.groups.at(rep), members) << "seed " << seed << " rep " << rep;
    }
  }
}

}  // namespace
}  // namespace nv
