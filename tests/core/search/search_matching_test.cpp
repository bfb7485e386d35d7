/*
 * Checks the matching functions against simpler reference answers: name-order ranges, id blocks,
 * the parent snapshot, the name-order merge and the short path for plain queries. The fixture
 * builds one index and publishes a generation; tests then wrap the index, a compiled query and
 * that generation in a MatchContext and compare result lists exactly, order included.
 * SortGeneration is shared state outside the fixture, so a context has to carry the stored value
 * or its work counts as outdated. Two tests use a mismatched value on purpose, and one changes it
 * in the middle of a walk.
 */
#include "core/search/search_matching.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "core/base/thread_pool.h"
#include "core/query/query_candidates.h"
#include "core/query/search_generation.h"
#include "core/search/search_snapshot.h"
#include "core/search/search_fixtures.h"

namespace nv {
namespace {

// A context with every field named.
MatchContext make_context(const IndexStore& s, const QueryNode& q, std::uint64_t generation,
                          const std::function<void(std::size_t)>* seam = nullptr,
                          std::optional<PlainQuery> plain = std::nullopt, ParentSnapshot* snapshot = nullptr) {
  // The values are positional and must follow the member order of MatchContext. The second one
  // tells the matcher that the query is empty, and the entry total is narrowed to 32 bits.
  return MatchContext{s,          q.kind() == QueryNodeKind::EmptyQuery, q,     static_cast<std::uint32_t>(s.entry_total()),
                      generation, seam,                                  plain, snapshot};
}

class SearchMatchingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Moving 100 past the stored value keeps this test's generation apart from the one an earlier
    // test left behind. It has to be stored before any matching starts.
    generation_ = SortGeneration::load() + 100;
    SortGeneration::store(generation_);
    s = test::make_random_index(3, 60000, 20000);
  }
  // Brute-force answer for positions [start, end) of the name order: removed entries are dropped,
  // and an empty query takes each live entry without calling match_query_node. The ids come out in
  // name order, not id order, and start == end gives an empty list.
  std::vector<EntryId> reference_range(const QueryNode& q, std::size_t start, std::size_t end) {
    std::vector<EntryId> out;
    const bool empty = q.kind() == QueryNodeKind::EmptyQuery;
    for (std::size_t p = start; p < end; ++p) {
      const EntryId id = s.name_order()[p];
      if (s.record(id).live() && (empty || match_query_node(q, s, id))) out.push_back(id);
    }
    return out;
  }
  IndexStore s;
  std::uint64_t generation_ = 0;
};

TEST_F(SearchMatchingTest, NameOrderRangesGiveTheSameListByEitherWalk) {
  // Wide ranges are matched by id through a bitmap, narrow ones by walking the
  // order: every range must give exactly the matches of its positions.
  NamedPool pool("search-sort", 4);
  const std::size_t n = s.name_order().size();
  for (const char* text : {"", "a", "report", "!b", "rep*", "zzz"}) {
    const QueryNode q = compile_query(text, 0, {}, false);
    const MatchContext ctx = make_context(s, q, generation_);
    // The ranges cover the whole order, a prefix, a suffix, a short stretch, an empty range and
    // the single last position, so both walks and the boundaries are exercised.
    for (auto [start, end] : {std::pair<std::size_t, std::size_t>{0, n}, {0, n / 5}, {n / 3, n}, {100, 9000},
                              {n / 2, n / 2}, {n - 1, n}}) {
      auto got = pool.execute([&] { return match_name_order_range(ctx, start, end); });
      EXPECT_EQ(got, reference_range(q, start, end)) << text << " [" << start << ", " << end << ")";
    }
  }
}

TEST_F(SearchMatchingTest, IdBlocksGiveTheMatchesInIdOrder) {
  const QueryNode q = compile_query("re", 0, {}, false);
  const auto total = static_cast<std::uint32_t>(s.entry_total());
  const MatchContext ctx = make_context(s, q, generation_);
  // Start 1 is off a block boundary, total - 1 leaves a single id, and total and total + 5 lie
  // past the end, where the reference loop never runs and the result must be empty.
  for (std::uint32_t start : {0u, 1u, 8192u, total - 1, total, total + 5}) {
    std::vector<EntryId> want;
    for (EntryId id = start; id < total; ++id)
      if (s.record(id).live() && match_query_node(q, s, id)) want.push_back(id);
    EXPECT_EQ(match_id_blocks(ctx, start), want) << start;
  }
}

TEST_F(SearchMatchingTest, NewerRequestStopsMatchingWithinOneBlockPerThread) {
  // The test seam sees every block that passed its check. The generation
  // changes inside the third block; afterwards at most one block per pool
  // thread (those already past their check) may still run.
  const unsigned threads = 4;
  NamedPool pool("search-sort", threads);
  // Replaces the fixture's index with a larger one, since each walk, even the one over a fifth of
  // the order, must reach a third block.
  s = test::make_random_index(4, 160000, 1000);
  const QueryNode q = compile_query("a", 0, {}, false);
  for (int walk = 0; walk < 3; ++walk) {
    // The previous walk left its bumped value stored, so each walk needs a new one: if the first
    // runs as 101 and its seam stores 102, the next runs as 103.
    const std::uint64_t g = SortGeneration::load() + 1;
    SortGeneration::store(g);
    std::atomic<int> started{0}, after{0};
    std::atomic<bool> bumped{false};
    const std::function<void(std::size_t)> seam = [&](std::size_t) {
      // Tested before the count below, so the block that changes the generation is not itself
      // counted as a late one.
      if (bumped.load()) ++after;
      if (++started == 3) {
        // The generation is stored before the flag is raised. In the other order, blocks could
        // still pass their check after the flag was up and be counted as late, breaking the bound.
        SortGeneration::store(g + 1);
        bumped = true;
      }
    };
    const MatchContext ctx = make_context(s, q, g, &seam);
    // Running inside the pool limits the blocks in flight to its four threads, which is what the
    // bound on late blocks relies on.
    pool.execute([&] {
      if (walk == 0) match_id_blocks(ctx, 0);
      if (walk == 1) match_name_order_range(ctx, 0, s.name_order().size());  // bitmap walk
      if (walk == 2) match_name_order_range(ctx, 0, s.name_order().size() / 5);  // order walk
    });
    // Without a third block the generation would never change, and the upper bound below would
    // hold without testing anything.
    EXPECT_GE(started.load(), 3) << "walk " << walk;
    EXPECT_LE(after.load(), static_cast<int>(threads)) << "walk " << walk;
  }
}

TEST_F(SearchMatchingTest, SnapshotCoversEveryRecordAndStopsWhenStale) {
  auto snap = snapshot_parents(s, s.entry_total(), generation_);
  ASSERT_TRUE(snap.has_value());
  ASSERT_EQ(snap->parents.size(), s.entry_total());
  for (EntryId id = 0; id < s.entry_total(); ++id) {
    ASSERT_EQ(snap->parents[id], EntryId{s.record(id).parent});
    ASSERT_EQ(snap->folder_flags[id], std::uint8_t{s.record(id).is_folder});
  }
  // The generation passed here is higher than the stored one, yet no snapshot may come back: a
  // mismatch in either direction counts as stale.
  EXPECT_FALSE(snapshot_parents(s, s.entry_total(), generation_ + 1).has_value());
}

TEST_F(SearchMatchingTest, MergeOfOrderedAndTailMatchesIsTheNameOrder) {
  const QueryNode q = compile_query("", 0, {}, false);
  const MatchContext ctx = make_context(s, q, generation_);
  auto r = match_name_order_range(ctx, 0, s.name_order().size());
  auto t = match_id_blocks(ctx, static_cast<std::uint32_t>(s.sorted_until()));
  // Tail matches arrive in id order, while the merge needs both inputs sorted by name.
  std::sort(t.begin(), t.end(), [&](EntryId a, EntryId b) { return compare_by_name(s, a, b) < 0; });
  auto merged = merge_name_ordered(s, r, t, generation_);
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(*merged, test::reference_matches(s, {}));
  EXPECT_FALSE(merge_name_ordered(s, r, t, generation_ + 1).has_value());
}

TEST_F(SearchMatchingTest, PlainQueriesMatchExactlyAsTheTree) {
  // The short loop over name bytes and the general tree walk give the same
  // answer for every entry; queries outside the plain form have none.
  struct Case {
    const char* text;
    MatchOptions options;
    // Whether plain_query_of must accept the query. A star at one end of a word is accepted, but
    // one in the middle or a question mark is not; a negated word is accepted alone but not as an
    // alternative.
    bool plain;
  } cases[] = {{"a", {}, true},          {"re", {}, true},           {"REPORT", {}, true},
               {"report !txt", {}, true}, {"!a", {}, true},          {"b c", {}, true},
               {"\"x y\"", {}, true},   {"caf\xC3\xA9", {}, true}, {"Report", {1, 0, 0, 0}, true},
               {"file:a", {}, true},      {"folder:re !b", {}, true}, {"a | b", {}, true},
               {"<a|b> !c", {}, true},  {"a|case:B", {}, false},   {"a|!b", {}, false},
               {"ww:a", {}, false},       {"path:r", {}, false},       {"*.txt", {}, true},
               {"rep* !*.txt", {}, true},  {"*.t?t", {}, false},      {"r*t", {}, false},
               {"a", {0, 0, 1, 0}, false}, {"a", {0, 1, 0, 0}, false}, {"", {}, false}};
  for (const auto& c : cases) {
    const QueryNode q = compile_query(c.text, 0, c.options, false);
    auto plain = plain_query_of(q);
    EXPECT_EQ(plain.has_value(), c.plain) << c.text << " " << describe_query(q);
    if (!plain) continue;
    const auto total = static_cast<std::uint32_t>(s.entry_total());
    const MatchContext tree = make_context(s, q, generation_);
    // Differs from the tree context only in carrying the plain form, so a differing answer comes
    // from the short path.
    const MatchContext fast = make_context(s, q, generation_, nullptr, plain);
    for (EntryId id = 0; id < total; ++id)
      ASSERT_EQ(entry_matches(fast, id), entry_matches(tree, id)) << c.text << " id " << id << " " << s.name(id);
  }
  // Folded terms: the name is folded first only when folding can change what
  // the word finds (it holds alef, heh or yeh); either way the same answers.
  for (const char* text : {"\xD9\x85\xD8\xAF", "report", "\xD9\x85\xD8\xAF\xD8\xB1\xD8\xB3\xD8\xA9",
                           "\xD8\xA3\xD8\xAD\xD9\x85\xD8\xAF", "\xD9\x85\xD8\xAF|\xD8\xA7\xD9\x84",
                           "\xD8\xA7|report"}) {
    const QueryNode q = compile_query(text, 0, {}, /*fold=*/true);
    auto plain = plain_query_of(q);
    // Required here, because without a plain form both contexts would be alike and the comparison
    // would prove nothing.
    ASSERT_TRUE(plain.has_value()) << text;
    const MatchContext tree = make_context(s, q, generation_);
    const MatchContext fast = make_context(s, q, generation_, nullptr, plain);
    for (EntryId id = 0; id < s.entry_total(); ++id)
      ASSERT_EQ(entry_matches(fast, id), entry_matches(tree, id)) << text << " id " << id << " " << s.name(id);
  }
}

TEST_F(SearchMatchingTest, BlocksThatWalkIdsWriteTheSnapshot) {
  const QueryNode q = compile_query("a", 0, {}, false);
  const auto total = static_cast<std::uint32_t>(s.entry_total());
  ParentSnapshot snap;
  snap.parents.assign(total, 7);
  // No folder flag has the value 9, so a slot the walks fail to write shows up in the final
  // comparison.
  snap.folder_flags.assign(total, 9);
  const MatchContext ctx = make_context(s, q, generation_, nullptr, std::nullopt, &snap);
  // The snapshot is filled only by walks over ids, so the full range has to choose that walk; 100
  // positions are too few for it.
  ASSERT_TRUE(name_order_range_walks_ids(ctx, 0, s.name_order().size()));
  EXPECT_FALSE(name_order_range_walks_ids(ctx, 0, 100));
  match_name_order_range(ctx, 0, s.name_order().size());
  // Covers the ids after the ordered part. Together the two calls must fill the slots of entries
  // that do not match as well, since the comparison spans the whole table.
  match_id_blocks(ctx, static_cast<std::uint32_t>(s.sorted_until()));
  auto want = snapshot_parents(s, total, generation_);
  ASSERT_TRUE(want.has_value());
  EXPECT_EQ(snap.parents, want->parents);
  EXPECT_EQ(snap.folder_flags, want->folder_flags);
}

}  // namespace
}  // namespace nv
