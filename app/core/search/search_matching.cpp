#include "core/search/search_matching.h"

#include <algorithm>

#include "core/index/index_store.h"
#include "core/search/query_match.h"
#include "core/search/result_orders.h"
#include "core/search/result_sorter.h"

namespace nv {

namespace {

using sorter_detail::for_each_block;

// Whether a block may run; tells the test seam when it does.
bool block_may_run(const MatchContext& ctx, std::size_t first) {
  if (!SortGeneration::is_current(ctx.generation)) return false;
  if (ctx.on_block != nullptr) (*ctx.on_block)(first);
  return true;
}

// One bit per id of [0, bits), set for matches.
using MatchBits = std::vector<std::uint64_t>;

bool bit_set(const MatchBits& bits, EntryId id) { return (bits[id >> 6] >> (id & 63)) & 1u; }

// Matches every id of [0, limit) into a bitmap, in parallel blocks of 8192 ids.
// A block covers whole words (8192 is a multiple of 64), so blocks never write
// the same word.
MatchBits match_bits_below(const MatchContext& ctx, std::uint32_t limit) {
  MatchBits bits((std::size_t{limit} + 63) / 64, 0);
  for_each_block(sort_block_count(limit), [&](std::size_t b) {
    const std::size_t first = b * kSortBlock;
    if (!block_may_run(ctx, first)) return;
    const std::size_t end = std::min<std::size_t>(limit, first + kSortBlock);
    for (std::size_t id = first; id < end; ++id)
      if (entry_matches(ctx, static_cast<EntryId>(id))) bits[id >> 6] |= std::uint64_t{1} << (id & 63);
  });
  return bits;
}

}  // namespace

bool entry_matches(const MatchContext& ctx, EntryId id) {
  if (ctx.store.record(id).removed != 0) return false;
  return ctx.empty_query || match_query_node(ctx.query, ctx.store, id);
}

std::vector<EntryId> match_id_block(const MatchContext& ctx, std::uint32_t start, std::uint32_t end) {
  std::vector<EntryId> out;
  for (std::uint32_t id = start; id < end; ++id) {
    if (!entry_matches(ctx, id)) continue;
    if (out.empty()) out.reserve(4);
    out.push_back(id);
  }
  return out;
}

std::vector<EntryId> match_id_blocks(const MatchContext& ctx, std::uint32_t start) {
  const std::uint32_t count = ctx.total > start ? ctx.total - start : 0;
  const std::size_t blocks = sort_block_count(count);
  std::vector<std::vector<EntryId>> parts(blocks);
  for_each_block(blocks, [&](std::size_t k) {
    const std::uint64_t first = std::uint64_t{start} + k * kSortBlock;
    if (!block_may_run(ctx, static_cast<std::size_t>(first))) return;
    // An end past the largest 32-bit value is cut to it before the minimum.
    const std::uint64_t end = std::min<std::uint64_t>(std::min<std::uint64_t>(first + kSortBlock, 0xFFFFFFFFu),
                                                      ctx.total);
    parts[k] = match_id_block(ctx, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end));
  });
  return join_block_lists(parts);
}

std::vector<EntryId> match_name_order_slice(const MatchContext& ctx, std::span<const EntryId> slice) {
  std::vector<EntryId> out;
  for (EntryId id : slice) {
    if (!entry_matches(ctx, id)) continue;
    if (out.empty()) out.reserve(4);
    out.push_back(id);
  }
  return out;
}

std::vector<EntryId> match_name_order_range(const MatchContext& ctx, std::size_t start, std::size_t end) {
  const std::vector<EntryId>& order = ctx.store.name_order();
  end = std::min(end, order.size());
  start = std::min(start, end);
  const std::span<const EntryId> range(order.data() + start, end - start);
  const std::size_t chunks = sort_block_count(range.size());
  std::vector<std::vector<EntryId>> parts(chunks);

  // Walking the NameOrder visits records and names in random memory order;
  // walking by id reads them as they lie. For a wide range (a query without a
  // leading literal covers the whole order) matching by id into a bitmap and
  // then reading the order back through the bitmap is several times faster.
  const auto sorted_until = static_cast<std::uint32_t>(std::min<std::uint64_t>(
      ctx.store.sorted_until(), ctx.total));
  if (range.size() * 4 > sorted_until) {
    const MatchBits bits = match_bits_below(ctx, sorted_until);
    if (!SortGeneration::is_current(ctx.generation)) return {};
    for_each_block(chunks, [&](std::size_t c) {
      if (!SortGeneration::is_current(ctx.generation)) return;
      const auto piece = range.subspan(c * kSortBlock, std::min(kSortBlock, range.size() - c * kSortBlock));
      std::vector<EntryId>& out = parts[c];
      for (EntryId id : piece)
        if (id < sorted_until && bit_set(bits, id)) out.push_back(id);
    });
    return join_block_lists(parts);
  }

  for_each_block(chunks, [&](std::size_t c) {
    if (!block_may_run(ctx, start + c * kSortBlock)) return;
    parts[c] = match_name_order_slice(ctx, range.subspan(c * kSortBlock,
                                                         std::min(kSortBlock, range.size() - c * kSortBlock)));
  });
  return join_block_lists(parts);
}

std::optional<std::vector<EntryId>> merge_name_ordered(const IndexStore& store, std::span<const EntryId> r,
                                                       std::span<const EntryId> t, std::uint64_t generation) {
  return merge_ids_cancellable(r, t, NameOrderCmp{store}, generation);
}

std::vector<EntryId> join_block_lists(std::vector<std::vector<EntryId>>& parts) {
  std::vector<std::size_t> offsets(parts.size() + 1, 0);
  for (std::size_t k = 0; k < parts.size(); ++k) offsets[k + 1] = offsets[k] + parts[k].size();
  std::vector<EntryId> out(offsets.back());
  for_each_block(parts.size(), [&](std::size_t k) {
    std::copy(parts[k].begin(), parts[k].end(), out.begin() + static_cast<std::ptrdiff_t>(offsets[k]));
    std::vector<EntryId>().swap(parts[k]);
  });
  return out;
}

}  // namespace nv
