#include "core/search/search_matching.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <variant>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/parallel_blocks.h"
#include "core/index/index_store.h"
#include "core/base/unicode.h"
#include "core/query/query_folding.h"
#include "core/query/query_match.h"
#include "core/search/result_orders.h"
#include "core/search/result_sorter.h"

namespace nv {

namespace {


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

// The ids whose bits are set, ascending, when there are at most `limit`;
// nullopt when there are more.
std::optional<std::vector<EntryId>> sparse_matches(const MatchBits& bits, std::size_t limit) {
  std::size_t count = 0;
  for (std::uint64_t w : bits) {
    count += static_cast<std::size_t>(std::popcount(w));
    if (count > limit) return std::nullopt;
  }
  std::vector<EntryId> out;
  out.reserve(count);
  for (std::size_t i = 0; i < bits.size(); ++i)
    for (std::uint64_t w = bits[i]; w != 0; w &= w - 1)
      out.push_back(static_cast<EntryId>(i * 64 + static_cast<std::size_t>(std::countr_zero(w))));
  return out;
}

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

// Calls f(first, end) for the stretches of ids of [first, end) whose name
// filter block may hold a match (all of them when the query requires no word).
// Records of the stretches passed over still go into the snapshot when one is
// being written, since the window needs every record's parent.
template <class F>
void for_each_candidate_stretch(const MatchContext& ctx, std::size_t first, std::size_t end, const F& f) {
  if (ctx.requirements == nullptr || ctx.requirements->empty() || ctx.empty_query) {
    f(first, end);
    return;
  }
  const NameFilter& filter = ctx.store.name_filter();
  for (std::size_t pos = first; pos < end;) {
    const std::size_t b = pos >> NameFilter::kBlockIdBits;
    const std::size_t stop = std::min<std::size_t>(end, (b + 1) << NameFilter::kBlockIdBits);
    if (block_may_match(filter, b, *ctx.requirements)) {
      f(pos, stop);
    } else if (ctx.snapshot != nullptr) {
      for_each_record(ctx.store, pos, stop, [&](EntryId id, const EntryRecord& r) { note_snapshot(ctx, id, r); });
    }
    pos = stop;
  }
}

// A name to search: its bytes, and how many bytes from its start may be read
// (at least its length: the rest of its pool's allocation), so that a scan can
// load whole vectors past the name's end without leaving the allocation.
struct NameText {
  std::string_view bytes;
  std::size_t room = 0;
};

// Finds one needle in names. Names are a few dozen bytes: one or two 16-byte
// compares of the needle's first two bytes find every start that can match,
// and only those are compared further. Set up once for a walk over many
// names.
class WordScan {
 public:
  explicit WordScan(std::string_view needle)
      : needle_(needle),
        c0_(needle.empty() ? 0 : needle[0]),
        c1_(needle.size() > 1 ? needle[1] : 0),
        rest_(needle.substr(std::min<std::size_t>(needle.size(), 2))) {
#if defined(__SSE2__)
    v0_ = _mm_set1_epi8(c0_);
    v1_ = _mm_set1_epi8(c1_);
#endif
  }

  // Whether the needle occurs in the text.
  bool in(NameText text) const {
    const std::size_t n = text.bytes.size();
    const std::size_t m = needle_.size();
    if (m == 0) return true;
    if (n < m) return false;
    const char* h = text.bytes.data();
    const std::size_t last = n - m;  // the last possible start
    const char* rest = rest_.data();
    const std::size_t rest_len = rest_.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Each step tests the starts i..i+15 and reads the 17 bytes from i.
    for (; i <= last && i + 17 <= text.room; i += 16) {
      __m128i eq = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i)), v0_);
      if (m > 1)
        eq = _mm_and_si128(eq, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + 1)), v1_));
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(eq));
      if (last - i < 15) mask &= (2u << (last - i)) - 1;  // starts past `last` would run off the name
      for (; mask != 0; mask &= mask - 1) {
        const std::size_t k = i + static_cast<std::size_t>(std::countr_zero(mask));
        if (rest_len == 0 || std::memcmp(h + k + 2, rest, rest_len) == 0) return true;
      }
    }
#endif
    // Near the end of a pool (and without SSE2): byte by byte.
    for (; i <= last; ++i)
      if (h[i] == c0_ && (m < 2 || h[i + 1] == c1_) && std::memcmp(h + i + 2, rest, rest_len) == 0) return true;
    return false;
  }

 private:
  std::string_view needle_;
  char c0_;
  char c1_;
  std::string_view rest_;
#if defined(__SSE2__)
  __m128i v0_;
  __m128i v1_;
#endif
};

// A plain test's needle, looked for where its anchor says. Set up once for a
// walk over many names.
class NeedleTest {
 public:
  explicit NeedleTest(const PlainSubstringTest& t) : needle_(t.needle), anchor_(t.anchor), scan_(t.needle) {}

  bool in(NameText text) const {
    switch (anchor_) {
      case PlainAnchor::Anywhere:
        return scan_.in(text);
      case PlainAnchor::Start:
        return text.bytes.starts_with(needle_);
      case PlainAnchor::End:
        return text.bytes.ends_with(needle_);
      case PlainAnchor::Whole:
        return text.bytes == needle_;
    }
    return false;
  }

 private:
  std::string_view needle_;
  PlainAnchor anchor_;
  WordScan scan_;
};

// The bytes of a name reference of a record of the store. The store keeps
// every record's references valid (the index file loader checks each one), so
// the hot loop skips the checks that decode() makes for callers in general.
inline NameText name_bytes(const IndexStore& s, StringRef ref, std::uint32_t len) {
  if (len == 0) return {};
  const std::span<const char> room = s.pools().pool_room(ref >> kStringRefOffsetBits);
  const std::uint32_t offset = ref & kStringRefOffsetMask;
  return {{room.data() + offset, len}, room.size() - offset};
}

// The text a plain test looks at: the stored or lower-cased name, folded
// when the test asks for it (into `storage` when folding changes it).
inline NameText plain_subject(const IndexStore& s, const EntryRecord& r, bool case_sensitive, bool fold,
                              std::string& storage) {
  NameText text = case_sensitive ? name_bytes(s, r.name_ref, r.name_len) : name_bytes(s, r.lower_ref, r.lower_len);
  if (!fold) return text;
  const std::string_view folded = fold_arabic_letters(text.bytes, storage);
  return {folded, folded.data() == text.bytes.data() ? text.room : folded.size()};
}

// The test of a query that is one plain word (or one anchored needle), set up
// once for a walk, so that the walk's loop holds the whole test inline.
class OneWordTest {
 public:
  explicit OneWordTest(const PlainSubstringTest& t) : t_(t), scan_(t) {}
  bool matches(const IndexStore& s, const EntryRecord& r) const {
    if (r.removed != 0) return false;
    const bool folder = r.is_folder != 0;
    const bool hit = !(t_.files_only && folder) && !(t_.folders_only && !folder) &&
                     scan_.in(name_bytes(s, r.lower_ref, r.lower_len));
    return hit != t_.negated;
  }

 private:
  const PlainSubstringTest& t_;
  NeedleTest scan_;
};

// Calls f(id, record, whether it matches) for the ids of [first, end) in order.
template <class F>
void for_each_tested_record(const MatchContext& ctx, std::size_t first, std::size_t end, const F& f) {
  if (ctx.plain && ctx.plain->one_word && !ctx.empty_query) {
    const OneWordTest test(ctx.plain->tests[0]);
    for_each_record(ctx.store, first, end,
                    [&](EntryId id, const EntryRecord& r) { f(id, r, test.matches(ctx.store, r)); });
    return;
  }
  for_each_record(ctx.store, first, end,
                  [&](EntryId id, const EntryRecord& r) { f(id, r, record_matches(ctx, id, r)); });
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
    for_each_candidate_stretch(ctx, first, end, [&](std::size_t from, std::size_t to) {
      for_each_tested_record(ctx, from, to, [&](EntryId id, const EntryRecord& r, bool matched) {
        if (matched) bits[id >> 6] |= std::uint64_t{1} << (id & 63);
        note_snapshot(ctx, id, r);
      });
    });
  });
  return bits;
}

bool plain_matches(const PlainQuery& plain, const IndexStore& s, const EntryRecord& r) {
  const bool folder = r.is_folder != 0;
  std::string storage;
  for (const PlainSubstringTest& t : plain.tests) {
    bool hit = false;
    if (!(t.files_only && folder) && !(t.folders_only && !folder))
      hit = NeedleTest(t).in(plain_subject(s, r, t.case_sensitive, t.fold, storage));
    if (hit == t.negated) return false;
  }
  for (const PlainAnyOf& a : plain.any_of) {
    if ((a.files_only && folder) || (a.folders_only && !folder)) return false;
    if (!a.words->found_in(plain_subject(s, r, a.case_sensitive, a.fold, storage).bytes)) return false;
  }
  return true;
}

// Whether Arabic letter folding leaves the matches of a (folded) word as they
// are: folding only turns letter variants into alef, heh and yeh, and a word
// holding none of those three is found in a folded name exactly where it is
// found in the name itself.
bool folding_keeps(std::string_view word) {
  for (std::size_t pos = 0; pos < word.size();)
    if (is_arabic_fold_target(decode_utf8(word, pos))) return false;
  return true;
}

// The needle of a wildcard whose only wildcards are runs of "*" at its ends,
// in UTF-8, and where it must stand; nullopt for any other pattern.
//
// Compared as bytes, the needle finds exactly what the wildcard walk finds
// character by character: stored names are well-formed UTF-8 (the store
// repairs them on insert), where a character's bytes stand only for it and a
// byte match of a well-formed needle always starts on a character. Even in
// ill-formed text the walk reads each maximal ill-formed subpart as one
// U+FFFD and never takes an ASCII or lead byte into it, so the two still agree
// unless the pattern holds U+FFFD; such a pattern, and any with "?", is left
// to the walk.
std::optional<std::pair<std::string, PlainAnchor>> wildcard_needle(std::u32string_view pattern) {
  std::size_t begin = 0;
  std::size_t end = pattern.size();
  while (begin < end && pattern[begin] == U'*') ++begin;
  while (end > begin && pattern[end - 1] == U'*') --end;
  std::string needle;
  for (std::size_t i = begin; i < end; ++i) {
    const char32_t c = pattern[i];
    if (c == U'*' || c == U'?' || c == 0xFFFD || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
    append_utf8(needle, c);
  }
  const bool star_before = begin > 0;
  const bool star_after = end < pattern.size();
  const PlainAnchor anchor = star_before && star_after ? PlainAnchor::Anywhere
                             : star_before             ? PlainAnchor::End
                             : star_after              ? PlainAnchor::Start
                                                       : PlainAnchor::Whole;
  return std::pair{std::move(needle), anchor};
}

// The needle, anchor and flags of a term a plain test can stand for.
struct PlainTerm {
  std::string needle;
  PlainAnchor anchor = PlainAnchor::Anywhere;
  NodeFlags flags;
};

std::optional<PlainTerm> plain_term_of(const QueryNode& n) {
  if (const auto* t = std::get_if<SubstringTerm>(&n.value)) {
    if (t->flags.whole_word) return std::nullopt;
    return PlainTerm{t->text, PlainAnchor::Anywhere, t->flags};
  }
  if (const auto* t = std::get_if<StartsWithTerm>(&n.value)) return PlainTerm{t->text, PlainAnchor::Start, t->flags};
  if (const auto* t = std::get_if<EndsWithTerm>(&n.value)) return PlainTerm{t->text, PlainAnchor::End, t->flags};
  // A wildcard ignores whole-word matching.
  if (const auto* t = std::get_if<WildcardTerm>(&n.value)) {
    auto needle = wildcard_needle(t->pattern);
    if (!needle) return std::nullopt;
    return PlainTerm{std::move(needle->first), needle->second, t->flags};
  }
  return std::nullopt;
}

std::optional<PlainSubstringTest> plain_test_of(const QueryNode& node) {
  const QueryNode* n = &node;
  bool negated = false;
  if (const auto* x = std::get_if<NotNode>(&n->value)) {
    negated = true;
    n = x->child.get();
  }
  auto t = plain_term_of(*n);
  if (!t || t->flags.path) return std::nullopt;
  PlainSubstringTest out;
  out.needle = std::move(t->needle);
  out.anchor = t->anchor;
  out.case_sensitive = t->flags.case_sensitive != 0;
  out.files_only = t->flags.files_only != 0;
  out.folders_only = t->flags.folders_only != 0;
  out.negated = negated;
  out.folded = t->flags.folded != 0;
  // Folding the name is needed only when it can change the answer.
  out.fold = out.folded && !folding_keeps(out.needle);
  return out;
}

// The plain form of an Or of plain words sharing their choices.
std::optional<PlainAnyOf> plain_any_of(const OrNode& n) {
  if (n.children.empty()) return std::nullopt;
  std::vector<std::string> words;
  PlainAnyOf out;
  bool folded = false;
  for (std::size_t i = 0; i < n.children.size(); ++i) {
    auto t = plain_test_of(n.children[i]);
    if (!t || t->negated || t->anchor != PlainAnchor::Anywhere) return std::nullopt;
    if (i == 0) {
      out.case_sensitive = t->case_sensitive;
      out.files_only = t->files_only;
      out.folders_only = t->folders_only;
      folded = t->folded;
    } else if (t->case_sensitive != out.case_sensitive || t->files_only != out.files_only ||
               t->folders_only != out.folders_only || t->folded != folded) {
      return std::nullopt;
    }
    out.fold = out.fold || t->fold;
    words.push_back(std::move(t->needle));
  }
  auto set = SubstringSet::build(words);
  if (!set) return std::nullopt;
  out.words = std::make_shared<const SubstringSet>(std::move(*set));
  return out;
}

}  // namespace

std::optional<PlainQuery> plain_query_of(const QueryNode& query) {
  PlainQuery plain;
  // One item of the query: a plain test or an Or of plain words.
  auto add = [&](const QueryNode& item) {
    if (const auto* o = std::get_if<OrNode>(&item.value)) {
      auto any = plain_any_of(*o);
      if (!any) return false;
      plain.any_of.push_back(std::move(*any));
      return true;
    }
    auto t = plain_test_of(item);
    if (!t) return false;
    plain.tests.push_back(std::move(*t));
    return true;
  };
  if (const auto* a = std::get_if<AndNode>(&query.value)) {
    if (a->children.empty()) return std::nullopt;
    for (const QueryNode& c : a->children)
      if (!add(c)) return std::nullopt;
  } else if (!add(query)) {
    return std::nullopt;
  }
  plain.one_word = plain.tests.size() == 1 && plain.any_of.empty() && !plain.tests[0].case_sensitive &&
                   !plain.tests[0].fold;
  return plain;
}

namespace {

bool record_matches(const MatchContext& ctx, EntryId id, const EntryRecord& r) {
  if (r.removed != 0) return false;
  if (ctx.empty_query) return true;
  if (ctx.plain && ctx.plain->one_word) return OneWordTest(ctx.plain->tests[0]).matches(ctx.store, r);
  if (ctx.plain) return plain_matches(*ctx.plain, ctx.store, r);
  return match_query_node(ctx.query, ctx.store, id);
}

}  // namespace

bool entry_matches(const MatchContext& ctx, EntryId id) { return record_matches(ctx, id, ctx.store.record(id)); }

std::vector<EntryId> match_id_block(const MatchContext& ctx, std::uint32_t start, std::uint32_t end) {
  std::vector<EntryId> out;
  for_each_candidate_stretch(ctx, start, end, [&](std::size_t from, std::size_t to) {
    for_each_tested_record(ctx, from, to, [&](EntryId id, const EntryRecord& r, bool matched) {
      note_snapshot(ctx, id, r);
      if (!matched) return;
      if (out.empty()) out.reserve(4);
      out.push_back(id);
    });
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
    // Few matches over the whole order: sorting them costs less than reading
    // every position of the order back (80 MB at 20,000,000 entries). The
    // order is sorted by the same total comparison, and holds every live id
    // below sorted_until unless a hole was filled since, so the list is the same.
    // A sort compares names a few dozen times a match, each time fetching
    // two names from anywhere in the pools, while the order is read straight
    // through at about a nanosecond an entry: one match in 1024 entries is
    // about where the two cost the same (at one in 32, a word found 40,000
    // times among 2,000,000 names took 35 ms to sort against 9 ms for a word
    // found three times as often through the order).
    if (start == 0 && end == order.size() && ctx.store.name_order_holds_every_live_id()) {
      if (auto few = sparse_matches(bits, sorted_until / 1024)) {
        if (!sort_ids_cancellable(*few, NameOrderCmp{ctx.store}, ctx.generation)) return {};
        return std::move(*few);
      }
    }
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
