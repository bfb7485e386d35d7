#include "core/search/search_matching.h"

#include <algorithm>
#include <cstring>
#include <variant>

#include "core/index/index_store.h"
#include "core/query/query_match.h"
#include "core/search/result_orders.h"
#include "core/search/result_sorter.h"

namespace nv {

namespace {

using sorter_detail::for_each_block;

// The snapshot positions of a record just matched.
inline void note_snapshot(const MatchContext& ctx, EntryId id, const EntryRecord& r) {
  if (ctx.snapshot == nullptr) return;
  ctx.snapshot->parents[id] = r.parent;
  ctx.snapshot->folder_flags[id] = r.is_folder;
}

bool record_matches(const MatchContext& ctx, EntryId id, const EntryRecord& r);

// Whether a block may run; tells the test seam when it does.
bool block_may_run(const MatchContext& ctx, std::size_t first) {
  if (!SortGeneration::is_current(ctx.generation)) return false;
  if (ctx.on_block != nullptr) (*ctx.on_block)(first);
  return true;
}

// One bit per id of [0, bits), set for matches.
using MatchBits = std::vector<std::uint64_t>;

bool bit_set(const MatchBits& bits, EntryId id) { return (bits[id >> 6] >> (id & 63)) & 1u; }

// Calls f(id, record) for the ids of [first, end) in order. Records of one
// chunk of the entry table lie side by side, so the walk steps a pointer and
// looks a record up only where a chunk begins.
template <class F>
void for_each_record(const IndexStore& s, std::size_t first, std::size_t end, const F& f) {
  const EntryRecord* r = nullptr;
  for (std::size_t id = first; id < end; ++id, ++r) {
    if (id == first || (id & ChunkedVec<EntryRecord>::kSlotMask) == 0) r = &s.record(static_cast<EntryId>(id));
    f(static_cast<EntryId>(id), *r);
  }
}

// Matches every id of [0, limit) into a bitmap, in parallel blocks of 8192 ids.
// A block covers whole words (8192 is a multiple of 64), so blocks never write
// the same word.
MatchBits match_bits_below(const MatchContext& ctx, std::uint32_t limit) {
  MatchBits bits((std::size_t{limit} + 63) / 64, 0);
  for_each_block(sort_block_count(limit), [&](std::size_t b) {
    const std::size_t first = b * kSortBlock;
    if (!block_may_run(ctx, first)) return;
    const std::size_t end = std::min<std::size_t>(limit, first + kSortBlock);
    for_each_record(ctx.store, first, end, [&](EntryId id, const EntryRecord& r) {
      if (record_matches(ctx, id, r)) bits[id >> 6] |= std::uint64_t{1} << (id & 63);
      note_snapshot(ctx, id, r);
    });
  });
  return bits;
}

// Whether the needle occurs in the text. Names are a few dozen bytes, where a
// plain loop on the first two bytes beats the set-up of memchr or memmem.
inline bool contains_short(std::string_view text, std::string_view needle) {
  const std::size_t n = text.size();
  const std::size_t m = needle.size();
  if (m == 0) return true;
  if (n < m) return false;
  const char* h = text.data();
  const char c0 = needle[0];
  if (m == 1) {
    for (std::size_t i = 0; i < n; ++i)
      if (h[i] == c0) return true;
    return false;
  }
  const char c1 = needle[1];
  const char* rest = needle.data() + 2;
  const std::size_t rest_len = m - 2;
  const std::size_t last = n - m;
  for (std::size_t i = 0; i <= last; ++i)
    if (h[i] == c0 && h[i + 1] == c1 && std::memcmp(h + i + 2, rest, rest_len) == 0) return true;
  return false;
}

// The bytes of a name reference of a record of the store. The store keeps
// every record's references valid (the index file loader checks each one), so
// the hot loop skips the checks that decode() makes for callers in general.
inline std::string_view name_bytes(const IndexStore& s, StringRef ref, std::uint32_t len) {
  if (len == 0) return {};
  return {s.pools().pool_bytes(ref >> kStringRefOffsetBits).data() + (ref & kStringRefOffsetMask), len};
}

bool plain_matches(const PlainQuery& plain, const IndexStore& s, const EntryRecord& r) {
  const bool folder = r.is_folder != 0;
  for (const PlainSubstringTest& t : plain.tests) {
    bool hit = false;
    if (!(t.files_only && folder) && !(t.folders_only && !folder)) {
      hit = contains_short(t.case_sensitive ? name_bytes(s, r.name_ref, r.name_len)
                                            : name_bytes(s, r.lower_ref, r.lower_len),
                           t.needle);
    }
    if (hit == t.negated) return false;
  }
  return true;
}

std::optional<PlainSubstringTest> plain_test_of(const QueryNode& node) {
  const QueryNode* n = &node;
  bool negated = false;
  if (const auto* x = std::get_if<NotNode>(&n->value)) {
    negated = true;
    n = x->child.get();
  }
  const auto* t = std::get_if<SubstringTerm>(&n->value);
  if (t == nullptr || t->flags.path || t->flags.whole_word || t->flags.folded) return std::nullopt;
  PlainSubstringTest out;
  out.needle = t->text;
  out.case_sensitive = t->flags.case_sensitive != 0;
  out.files_only = t->flags.files_only != 0;
  out.folders_only = t->flags.folders_only != 0;
  out.negated = negated;
  return out;
}

}  // namespace

std::optional<PlainQuery> plain_query_of(const QueryNode& query) {
  PlainQuery plain;
  if (const auto* a = std::get_if<AndNode>(&query.value)) {
    if (a->children.empty()) return std::nullopt;
    for (const QueryNode& c : a->children) {
      auto t = plain_test_of(c);
      if (!t) return std::nullopt;
      plain.tests.push_back(std::move(*t));
    }
    return plain;
  }
  auto t = plain_test_of(query);
  if (!t) return std::nullopt;
  plain.tests.push_back(std::move(*t));
  return plain;
}

namespace {

bool record_matches(const MatchContext& ctx, EntryId id, const EntryRecord& r) {
  if (r.removed != 0) return false;
  if (ctx.empty_query) return true;
  if (ctx.plain) return plain_matches(*ctx.plain, ctx.store, r);
  return match_query_node(ctx.query, ctx.store, id);
}

}  // namespace

bool entry_matches(const MatchContext& ctx, EntryId id) { return record_matches(ctx, id, ctx.store.record(id)); }

std::vector<EntryId> match_id_block(const MatchContext& ctx, std::uint32_t start, std::uint32_t end) {
  std::vector<EntryId> out;
  for_each_record(ctx.store, start, end, [&](EntryId id, const EntryRecord& r) {
    note_snapshot(ctx, id, r);
    if (!record_matches(ctx, id, r)) return;
    if (out.empty()) out.reserve(4);
    out.push_back(id);
  });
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
  if (name_order_range_walks_ids(ctx, start, end)) {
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

bool name_order_range_walks_ids(const MatchContext& ctx, std::size_t start, std::size_t end) {
  const std::size_t n = ctx.store.name_order().size();
  end = std::min(end, n);
  start = std::min(start, end);
  const std::uint64_t sorted_until = std::min<std::uint64_t>(ctx.store.sorted_until(), ctx.total);
  return (end - start) * 4 > sorted_until;
}

std::optional<std::vector<EntryId>> merge_name_ordered(const IndexStore& store, std::span<const EntryId> r,
                                                       std::span<const EntryId> t, std::uint64_t generation) {
  return merge_ids_cancellable(r, t, NameOrderCmp{store}, generation);
}

std::vector<EntryId> join_block_lists(std::vector<std::vector<EntryId>>& parts) {
  std::vector<std::size_t> offsets(parts.size() + 1, 0);
  for (std::size_t k = 0; k < parts.size(); ++k) offsets[k + 1] = offsets[k] + parts[k].size();
  std::vector<EntryId> out(offsets.back());
  // Each part is at most one block of ids; copying them in parallel keeps the
  // join of two million matches near a millisecond.
  for_each_block(parts.size(), [&](std::size_t k) {
    std::copy(parts[k].begin(), parts[k].end(), out.begin() + static_cast<std::ptrdiff_t>(offsets[k]));
    std::vector<EntryId>().swap(parts[k]);
  });
  return out;
}

}  // namespace nv
