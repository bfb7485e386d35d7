#include "core/search/result_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "core/base/thread_pool.h"
#include "core/query/search_generation.h"

namespace nv {
namespace {

// Ids 0..n-1 with a key each; the order compares keys only, so many ids tie
// and stability shows.
struct KeyOrder {
  const std::vector<std::uint32_t>* keys;
  int operator()(EntryId a, EntryId b) const {
    const std::uint32_t x = (*keys)[a];
    const std::uint32_t y = (*keys)[b];
    return x < y ? -1 : (x > y ? 1 : 0);
  }
};

// The same order, taking cache hints as the index orders do; every hint must
// name an id of the list being sorted.
struct HintedKeyOrder {
  KeyOrder base;
  std::atomic<std::uint64_t>* hints;
  std::atomic<std::uint64_t>* bad_hints;
  int operator()(EntryId a, EntryId b) const { return base(a, b); }
  void prefetch_far(EntryId id) const { note(id); }
  void prefetch_near(EntryId id) const { note(id); }
  void note(EntryId id) const {
    hints->fetch_add(1, std::memory_order_relaxed);
    if (id >= base.keys->size()) bad_hints->fetch_add(1, std::memory_order_relaxed);
  }
};

// Counts comparisons, and raises SortGeneration (as a newer request would)
// once `bump_at` comparisons were made; counts those made after that.
struct CountingOrder {
  KeyOrder base;
  std::atomic<std::uint64_t>* calls;
  std::atomic<std::uint64_t>* after_bump;
  std::uint64_t bump_at;
  std::uint64_t bumped_to;
  int operator()(EntryId a, EntryId b) const {
    const std::uint64_t n = calls->fetch_add(1) + 1;
    if (n == bump_at) SortGeneration::store(bumped_to);
    if (n > bump_at) after_bump->fetch_add(1);
    return base(a, b);
  }
};

class ResultSorterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    generation_ = SortGeneration::load() + 100;
    SortGeneration::store(generation_);
  }
  std::uint64_t generation_ = 0;
};

std::vector<EntryId> shuffled_ids(std::size_t n, std::uint64_t seed) {
  std::vector<EntryId> ids(n);
  std::iota(ids.begin(), ids.end(), EntryId{0});
  std::mt19937_64 rng(seed);
  std::shuffle(ids.begin(), ids.end(), rng);
  return ids;
}

std::vector<std::uint32_t> random_keys(std::size_t n, std::uint32_t distinct, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::uint32_t> keys(n);
  for (auto& k : keys) k = static_cast<std::uint32_t>(rng() % distinct);
  return keys;
}

std::vector<EntryId> reference_sort(std::vector<EntryId> ids, const KeyOrder& order) {
  std::stable_sort(ids.begin(), ids.end(), [&](EntryId a, EntryId b) { return order(a, b) < 0; });
  return ids;
}

TEST_F(ResultSorterTest, EqualsStableSortForSizesAroundTheBlockGrid) {
  NamedPool pool("search-sort", 4);
  const std::size_t sizes[] = {0,    1,    2,    20,   21,    8191,  8192,  8193,
                               16384, 16385, 24577, 3 * 8192 + 5, 65536 + 17, 200003};
  for (std::size_t n : sizes) {
    for (std::uint32_t distinct : {1u, 3u, 1000u, 1u << 30}) {
      auto keys = random_keys(n, distinct, n * 31 + distinct);
      KeyOrder order{&keys};
      auto ids = shuffled_ids(n, n + distinct);
      auto want = reference_sort(ids, order);
      bool ok = pool.execute([&] { return sort_ids_cancellable(ids, order, generation_); });
      ASSERT_TRUE(ok) << "n=" << n << " distinct=" << distinct;
      ASSERT_EQ(ids, want) << "n=" << n << " distinct=" << distinct;
    }
  }
}

TEST_F(ResultSorterTest, CacheHintsChangeNothingAndStayInsideTheList) {
  NamedPool pool("search-sort", 4);
  for (std::size_t n : {std::size_t{5}, std::size_t{8193}, std::size_t{70001}}) {
    auto keys = random_keys(n, 300, n);
    std::atomic<std::uint64_t> hints{0}, bad{0};
    HintedKeyOrder order{KeyOrder{&keys}, &hints, &bad};
    auto ids = shuffled_ids(n, 9);
    auto want = reference_sort(ids, order.base);
    ASSERT_TRUE(pool.execute([&] { return sort_ids_cancellable(ids, order, generation_); }));
    EXPECT_EQ(ids, want) << n;
    EXPECT_GT(hints.load(), 0u) << n;
    EXPECT_EQ(bad.load(), 0u) << n;
  }
}

TEST_F(ResultSorterTest, StableAcrossChunksForTiesInInputOrder) {
  // All ids tie except for one key; the ties must keep their input order even
  // when they sit in different chunks and runs.
  const std::size_t n = 5 * 8192 + 123;
  std::vector<std::uint32_t> keys(n, 7);
  keys[n - 1] = 0;  // one id that moves to the front across every run
  keys[3] = 9;      // and one that moves to the back
  KeyOrder order{&keys};
  auto ids = shuffled_ids(n, 5);
  auto want = reference_sort(ids, order);
  ASSERT_TRUE(sort_ids_cancellable(ids, order, generation_));
  EXPECT_EQ(ids, want);
}

TEST_F(ResultSorterTest, ListAlreadyInOrderIsLeftUntouched) {
  const std::size_t n = 4 * 8192 + 9;
  auto keys = random_keys(n, 50, 3);
  KeyOrder order{&keys};
  auto ids = reference_sort(shuffled_ids(n, 4), order);
  const EntryId* storage = ids.data();
  const auto before = ids;
  ASSERT_TRUE(sort_ids_cancellable(ids, order, generation_));
  EXPECT_EQ(ids, before);
  EXPECT_EQ(ids.data(), storage) << "an ordered list keeps its storage (no scratch list was swapped in)";
}

TEST_F(ResultSorterTest, BlocksInOrderButNotAcrossTheirBorderAreSorted) {
  // Each block ascending on its own, but block 1 starts below block 0's end.
  const std::size_t n = 2 * 8192;
  std::vector<std::uint32_t> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i] = static_cast<std::uint32_t>(i % 8192);
  KeyOrder order{&keys};
  std::vector<EntryId> ids(n);
  std::iota(ids.begin(), ids.end(), EntryId{0});
  auto want = reference_sort(ids, order);
  ASSERT_TRUE(sort_ids_cancellable(ids, order, generation_));
  EXPECT_EQ(ids, want);
}

TEST_F(ResultSorterTest, StaleGenerationGivesFalseAndKeepsTheIds) {
  auto keys = random_keys(100, 10, 1);
  KeyOrder order{&keys};
  auto ids = shuffled_ids(100, 2);
  const auto input = ids;
  EXPECT_FALSE(sort_ids_cancellable(ids, order, generation_ - 1));
  EXPECT_EQ(ids, input);
  std::vector<EntryId> empty;
  EXPECT_FALSE(sort_ids_cancellable(empty, order, generation_ - 1));
  EXPECT_TRUE(sort_ids_cancellable(empty, order, generation_));
}

TEST_F(ResultSorterTest, NewerRequestStopsEveryStepWithinOneBlockPerThread) {
  // The generation changes after a given number of comparisons, which lands it
  // in the ordered test, the chunk sort or one of the merge passes. Whatever
  // the step, the sort gives false, keeps its input ids, and the comparisons
  // made after the change stay within one block's worth per pool thread.
  const unsigned threads = 4;
  NamedPool pool("search-sort", threads);
  const std::size_t n = 16 * 8192;
  auto keys = random_keys(n, 1u << 30, 11);
  const KeyOrder base{&keys};
  auto input = shuffled_ids(n, 12);
  auto sorted_input = input;
  std::sort(sorted_input.begin(), sorted_input.end());

  // Whole-sort comparisons, to place the change inside each step.
  std::atomic<std::uint64_t> total_calls{0}, unused{0};
  {
    auto ids = input;
    CountingOrder count{base, &total_calls, &unused, ~0ull, 0};
    ASSERT_TRUE(pool.execute([&] { return sort_ids_cancellable(ids, count, generation_); }));
  }
  // A chunk sort of 8192 ids makes at most about 8192·14 comparisons; a merge
  // block 8192 plus its bisection.
  const std::uint64_t per_block = 8192 * 14;
  for (std::uint64_t bump_at : {std::uint64_t{10}, std::uint64_t{n - 5}, std::uint64_t{n + 50000},
                                total_calls.load() / 2, total_calls.load() - 3 * n - n / 2,
                                total_calls.load() - 3 * 8192}) {
    const std::uint64_t g = SortGeneration::load();
    auto ids = input;
    std::atomic<std::uint64_t> calls{0}, after{0};
    CountingOrder order{base, &calls, &after, bump_at, g + 1};
    const bool ok = pool.execute([&] { return sort_ids_cancellable(ids, order, g); });
    EXPECT_FALSE(ok) << "bump at " << bump_at;
    EXPECT_LE(after.load(), threads * per_block) << "bump at " << bump_at;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, sorted_input) << "the list still holds its input ids; bump at " << bump_at;
  }
}

TEST_F(ResultSorterTest, CopyForwardAndReversed) {
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{8192}, std::size_t{8193}, std::size_t{30000}}) {
    std::vector<EntryId> src(n);
    std::iota(src.begin(), src.end(), EntryId{5});
    auto fwd = copy_ids_cancellable(src, /*reverse=*/false, generation_);
    ASSERT_TRUE(fwd.has_value()) << n;
    EXPECT_EQ(*fwd, src) << n;
    auto rev = copy_ids_cancellable(src, /*reverse=*/true, generation_);
    ASSERT_TRUE(rev.has_value()) << n;
    EXPECT_EQ(*rev, std::vector<EntryId>(src.rbegin(), src.rend())) << n;
    EXPECT_FALSE(copy_ids_cancellable(src, false, generation_ + 1).has_value()) << n;
    EXPECT_FALSE(copy_ids_cancellable(src, true, generation_ + 1).has_value()) << n;
  }
}

TEST_F(ResultSorterTest, ReverseInPlace) {
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{16385}, std::size_t{40001}}) {
    std::vector<EntryId> ids(n);
    std::iota(ids.begin(), ids.end(), EntryId{0});
    auto want = std::vector<EntryId>(ids.rbegin(), ids.rend());
    ASSERT_TRUE(reverse_ids_cancellable(ids, generation_)) << n;
    EXPECT_EQ(ids, want) << n;
    EXPECT_FALSE(reverse_ids_cancellable(ids, generation_ + 1)) << n;
  }
}

TEST_F(ResultSorterTest, MergeOfTwoRunsIsStableLeftFirst) {
  for (auto [nl, nr] : {std::pair<std::size_t, std::size_t>{0, 0}, {0, 5}, {5, 0}, {8192, 1}, {1, 8192},
                        {20000, 30001}, {70000, 3}}) {
    const std::size_t n = nl + nr;
    auto keys = random_keys(n, 40, n);
    KeyOrder order{&keys};
    std::vector<EntryId> left(nl), right(nr);
    std::iota(left.begin(), left.end(), EntryId{0});
    std::iota(right.begin(), right.end(), static_cast<EntryId>(nl));
    left = reference_sort(left, order);
    right = reference_sort(right, order);
    std::vector<EntryId> want;
    std::merge(left.begin(), left.end(), right.begin(), right.end(), std::back_inserter(want),
               [&](EntryId a, EntryId b) { return order(a, b) < 0; });
    auto got = merge_ids_cancellable(left, right, order, generation_);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, want) << nl << "+" << nr;
    EXPECT_FALSE(merge_ids_cancellable(left, right, order, generation_ + 1).has_value());
  }
}

}  // namespace
}  // namespace nv
