#pragma once
// ResultSorter: the stable, parallel, cancellable sort and copy of id lists.
//
// A result list can hold every entry of the index, and every keystroke starts
// a new request while the previous one may still be sorting. So the sort is a
// bottom-up merge sort cut into blocks of 8192 ids on a fixed grid (block b
// covers [8192·b, min(8192·(b+1), n))): an ordered test, a stable sort of each
// block, then merge passes that join runs of w = 8192, 16384, ... ids in pairs,
// every output block found by bisection so the last passes, which join two
// long runs, are as parallel as the first. Each block of each step first asks
// whether its request is still current (SortGeneration equals the request's
// generation); when not, the step stops, the sort answers false and the
// caller drops the list. A newer request thus stops the work after at most one
// block per pool thread.
//
// Order: any callable `int order(EntryId a, EntryId b)` answering negative,
// 0 or positive (result_orders.h). On equal ids the left run's id is taken,
// in the split and in the merge, and blocks are sorted stably, so the whole
// sort is stable and its output does not depend on how it is cut.
//
// Threads: called on the search worker inside its pool ("search-sort-{i}");
// every parallel step runs on the threads of the calling thread's oneTBB arena
// and ends before the next one starts, so no pool thread touches a list after
// the call returns. Within a step the blocks share nothing they write: the
// ordered test only reads; each chunk sort rearranges its own block; each merge
// reads the whole input list, which no one writes during the pass, and writes
// only its own block of the output. The order only reads (the caller holds the
// index read lock for the whole call). SortGeneration only grows, so once a
// block has seen a change, the check after its step sees it too.
//
// Memory: a sort of more than 8192 ids allocates one scratch list of n ids,
// swapped with the list after every pass; nothing else but the chunk sorts'
// own scratch areas (at most 32 KiB per thread). A list already in order costs
// one parallel read and no allocation.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>

#include "core/base/parallel_blocks.h"
#include "core/index/entry_record.h"
#include "core/query/search_generation.h"

namespace nv {

// Every parallel step, copy step and check works on this many ids.
inline constexpr std::size_t kSortBlock = 8192;

// The number of blocks of the grid for n ids.
constexpr std::size_t sort_block_count(std::size_t n) { return (n + kSortBlock - 1) / kSortBlock; }

// Up to this many ids are sorted by sort_short_range.
inline constexpr std::size_t kShortRange = 20;

// Ids [first, last) into `order` by insertion, stably: the sort of a handful
// of ids (at most kShortRange), where it beats any other.
template <class Order>
void sort_short_range(EntryId* first, EntryId* last, const Order& order) {
  const std::size_t n = static_cast<std::size_t>(last - first);
  for (std::size_t i = 1; i < n; ++i) {
    const EntryId v = first[i];
    std::size_t j = i;
    while (j > 0 && order(first[j - 1], v) > 0) {
      first[j] = first[j - 1];
      --j;
    }
    first[j] = v;
  }
}

namespace sorter_detail {

// Orders that can say what a comparison will read (result_orders.h). Ids are
// spread over a large index, so a comparison mostly waits for memory; asking
// ahead lets those waits overlap.
template <class Order>
concept Prefetching = requires(const Order& o, EntryId id) {
  o.prefetch_far(id);
  o.prefetch_near(id);
};

// How far ahead: the record of the id `kFar` places on, and what the record
// points to for the id `kNear` places on (its record has arrived by then).
inline constexpr std::size_t kFar = 16;
inline constexpr std::size_t kNear = 8;

template <class Order>
inline void prefetch_ahead(const Order& order, const EntryId* ids, std::size_t i, std::size_t end) {
  if constexpr (Prefetching<Order>) {
    if (i + kFar < end) order.prefetch_far(ids[i + kFar]);
    if (i + kNear < end) order.prefetch_near(ids[i + kNear]);
  }
}

// Stable in-place sort of a short range: insertion sort for 20 ids or fewer,
// otherwise a merge-based stable sort with a scratch area as long as the range.
template <class Order>
void stable_sort_range(EntryId* first, EntryId* last, const Order& order) {
  const std::size_t n = static_cast<std::size_t>(last - first);
  if (n < 2) return;
  if constexpr (Prefetching<Order>) {
    for (std::size_t i = 0; i < std::min(n, kFar); ++i) order.prefetch_far(first[i]);
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kFar < n) order.prefetch_far(first[i + kFar]);
      order.prefetch_near(first[i]);
    }
  }
  // A block already in order (common when a nearly ordered list is sorted
  // again, as grouping's output is) costs one pass of comparisons.
  bool ordered = true;
  for (std::size_t i = 1; i < n && ordered; ++i) ordered = order(first[i - 1], first[i]) <= 0;
  if (ordered) return;
  if (n <= kShortRange) return sort_short_range(first, last, order);
  std::stable_sort(first, last, [&](EntryId a, EntryId b) { return order(a, b) < 0; });
}

// How many of the first k ids of the stable merge of left and right come from
// left (the left run wins ties).
template <class Order>
std::size_t merge_split(std::span<const EntryId> left, std::span<const EntryId> right, std::size_t k,
                        const Order& order) {
  std::size_t lo = k > right.size() ? k - right.size() : 0;
  std::size_t hi = std::min(left.size(), k);
  for (;;) {
    const std::size_t i = lo + (hi - lo) / 2;
    const std::size_t j = k - i;
    if (i > 0 && j < right.size() && order(left[i - 1], right[j]) > 0) {
      hi = i - 1;
    } else if (i == k || i == left.size()) {
      return i;
    } else if (order(right[j - 1], left[i]) < 0) {
      return i;
    } else {
      lo = i + 1;
    }
  }
}

// Writes the ids k .. k+m-1 of the stable merge of left and right to out.
template <class Order>
void merge_piece(std::span<const EntryId> left, std::span<const EntryId> right, std::size_t k, std::size_t m,
                 EntryId* out, const Order& order) {
  std::size_t i = merge_split(left, right, k, order);
  std::size_t j = k - i;
  if constexpr (Prefetching<Order>) {
    for (std::size_t d = 0; d <= kFar; ++d) {
      if (i + d < left.size()) order.prefetch_far(left[i + d]);
      if (j + d < right.size()) order.prefetch_far(right[j + d]);
    }
  }
  for (std::size_t o = 0; o < m; ++o) {
    if (i == left.size()) {
      out[o] = right[j++];
    } else if (j == right.size()) {
      out[o] = left[i++];
    } else if (order(left[i], right[j]) > 0) {
      prefetch_ahead(order, right.data(), j, right.size());
      out[o] = right[j++];
    } else {
      prefetch_ahead(order, left.data(), i, left.size());
      out[o] = left[i++];
    }
  }
}

}  // namespace sorter_detail

// ---- Per-block operations --------------------------------------------------

// Ordered test of block b: false when the work is not current, when b > 0 and
// the last id of block b-1 compares greater than the first id of block b, or
// when some id of the block compares greater than the id after it.
template <class Order>
bool sort_block_is_ordered(std::span<const EntryId> ids, std::size_t b, const Order& order,
                           std::uint64_t generation) {
  if (!SortGeneration::is_current(generation)) return false;
  const std::size_t a = b * kSortBlock;
  const std::size_t end = std::min(ids.size(), a + kSortBlock);
  if (a > 0 && order(ids[a - 1], ids[a]) > 0) return false;
  for (std::size_t i = a + 1; i < end; ++i) {
    sorter_detail::prefetch_ahead(order, ids.data(), i, end);
    if (order(ids[i - 1], ids[i]) > 0) return false;
  }
  return true;
}

// Sorts block b in place, stably, when the work is current.
template <class Order>
void sort_chunk_if_current(std::span<EntryId> ids, std::size_t b, const Order& order, std::uint64_t generation) {
  if (!SortGeneration::is_current(generation)) return;
  const std::size_t a = b * kSortBlock;
  const std::size_t end = std::min(ids.size(), a + kSortBlock);
  sorter_detail::stable_sort_range(ids.data() + a, ids.data() + end, order);
}

// Output block b of a merge pass with run width w: reads `in` (runs of w ids in
// order), writes only out's positions of block b. Writes nothing when the work
// is not current. A run without a partner, and a run pair already in order,
// are copied without merging.
template <class Order>
void merge_sorted_blocks(std::span<const EntryId> in, std::span<EntryId> out, std::size_t b, std::size_t w,
                         const Order& order, std::uint64_t generation) {
  if (!SortGeneration::is_current(generation)) return;
  const std::size_t n = in.size();
  const std::size_t a = b * kSortBlock;
  const std::size_t m = std::min(n, a + kSortBlock) - a;
  const std::size_t k = a % (2 * w);
  const std::size_t s = a - k;
  const std::size_t mid = std::min(n, s + w);
  const std::size_t end = std::min(n, s + 2 * w);
  if (mid == end || order(in[mid - 1], in[mid]) <= 0) {
    std::copy(in.begin() + a, in.begin() + a + m, out.begin() + a);
    return;
  }
  sorter_detail::merge_piece(in.subspan(s, mid - s), in.subspan(mid, end - mid), k, m, out.data() + a, order);
}

// ---- The sort and the copies ----------------------------------------------

// Sorts `ids` ascending by `order`, stably, in parallel. True: sorted. False: a
// check found `generation` no longer current; the list then holds exactly the
// ids it held before, in an unspecified arrangement, and the caller drops it.
template <class Order>
bool sort_ids_cancellable(std::vector<EntryId>& ids, const Order& order, std::uint64_t generation) {
  if (!SortGeneration::is_current(generation)) return false;
  const std::size_t n = ids.size();
  const std::size_t blocks = sort_block_count(n);

  std::atomic<bool> unordered{false};
  for_each_block(blocks, [&](std::size_t b) {
    if (unordered.load(std::memory_order_relaxed)) return;
    if (!sort_block_is_ordered(std::span<const EntryId>(ids), b, order, generation))
      unordered.store(true, std::memory_order_relaxed);
  });
  if (!SortGeneration::is_current(generation)) return false;
  if (!unordered.load()) return true;

  for_each_block(blocks,
                                [&](std::size_t b) { sort_chunk_if_current(std::span(ids), b, order, generation); });
  if (!SortGeneration::is_current(generation)) return false;
  if (n <= kSortBlock) return true;

  std::vector<EntryId> scratch(n);
  for (std::size_t w = kSortBlock; w < n; w *= 2) {
    for_each_block(blocks, [&](std::size_t b) {
      merge_sorted_blocks(std::span<const EntryId>(ids), std::span(scratch), b, w, order, generation);
    });
    if (!SortGeneration::is_current(generation)) return false;
    ids.swap(scratch);
  }
  return true;
}

// The stable merge of two lists each in order, in output blocks of 8192 ids
// merged in parallel, each block found by bisection and each first checking
// that `generation` is current. nullopt when a check found it was not. Equal
// ids: left's first.
template <class Order>
std::optional<std::vector<EntryId>> merge_ids_cancellable(std::span<const EntryId> left,
                                                          std::span<const EntryId> right, const Order& order,
                                                          std::uint64_t generation) {
  if (!SortGeneration::is_current(generation)) return std::nullopt;
  const std::size_t n = left.size() + right.size();
  std::vector<EntryId> out(n);
  for_each_block(sort_block_count(n), [&](std::size_t b) {
    if (!SortGeneration::is_current(generation)) return;
    const std::size_t a = b * kSortBlock;
    const std::size_t m = std::min(n, a + kSortBlock) - a;
    sorter_detail::merge_piece(left, right, a, m, out.data() + a, order);
  });
  if (!SortGeneration::is_current(generation)) return std::nullopt;
  return out;
}

// A new list of the ids in the same order (reverse false) or reversed, copied
// in steps of 8192 ids (reversed: aligned to the end of the source), each
// first checking that `generation` is current; nullopt when a check found it
// was not (also checked once after the last step, even for an empty source).
std::optional<std::vector<EntryId>> copy_ids_cancellable(std::span<const EntryId> source, bool reverse,
                                                         std::uint64_t generation);

// Reverses the list in place, swapping the pairs (i, n-1-i) in steps of 8192
// pairs with a check before each step and once after the last. False when a
// check found `generation` no longer current; the list then holds its ids in
// an unspecified arrangement and the caller drops it.
bool reverse_ids_cancellable(std::vector<EntryId>& ids, std::uint64_t generation);

}  // namespace nv
