#pragma once
// Matching a compiled query against the index in parallel blocks of 8192 ids:
// the ordered part of the index through its NameOrder, the unordered tail of
// newer entries (ids at or above sorted_until) by id, and the merge of the two
// into one name-ordered list.
//
// Every block first asks whether its request is still current (SortGeneration
// equals the context's generation) and contributes nothing when not; the
// caller checks again after each step and abandons the request, so a newer
// request stops matching after at most one block per pool thread. Removed
// entries never match.
//
// Threads: called on the search worker inside its pool; the blocks run on the
// calling thread's oneTBB arena. Blocks share nothing they write (each fills its
// own list, or its own words of the match bitmap) and only read the store and
// the query tree. REQUIRES: the SharedIndex read lock for the whole call.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/index/entry_record.h"
#include "core/query/name_requirements.h"
#include "core/query/query_node.h"
#include "core/query/substring_set.h"
#include "core/search/search_snapshot.h"

namespace nv {

class IndexStore;

// Where in the name a plain test's needle must stand.
enum class PlainAnchor : std::uint8_t {
  Anywhere,  // a word, or a wildcard "*word*"
  Start,     // "word*", startwith:
  End,       // "*.pdf", endwith:
  Whole,     // a wildcard without "*" or "?" (the whole name)
};

// A query made only of plain substring tests on names, each perhaps negated:
// what typing one or more words gives. Such a query is matched by a short loop
// over the name bytes instead of the general tree walk; the answer is the same
// (one tester runs every case through both). A wildcard whose only wildcards
// are "*" at its ends ("*.pdf", "report*") is such a test too: its text is
// compared as bytes, which finds what the character-wise wildcard walk finds
// (see wildcard_needle in search_matching.cpp).
struct PlainSubstringTest {
  std::string needle;  // lower-cased unless case-sensitive
  PlainAnchor anchor = PlainAnchor::Anywhere;
  bool case_sensitive = false;
  bool files_only = false;
  bool folders_only = false;
  bool negated = false;
  bool folded = false;  // the term was compiled with Arabic letter folding
  bool fold = false;    // the name is folded first (folding could change the answer)
};
// An OR of plain words with the same letter-case and file/folder choices,
// matched in one pass over the name (substring_set.h).
struct PlainAnyOf {
  std::shared_ptr<const SubstringSet> words;
  bool case_sensitive = false;
  bool files_only = false;
  bool folders_only = false;
  bool fold = false;  // as for PlainSubstringTest: when some word needs it
};
struct PlainQuery {
  std::vector<PlainSubstringTest> tests;  // all must hold
  std::vector<PlainAnyOf> any_of;         // and each of these
  // One word (or one anchored needle such as "*.pdf"), any letter case, no
  // folding: what typing a word gives, matched by the shortest loop (the
  // lower-cased name bytes only).
  bool one_word = false;
};

// The plain form of a query: a Substring term on names (not whole-word, not
// path), a StartsWith/EndsWith term or a wildcard of the forms above on names,
// a Not of one, an Or of unanchored terms (not negated, sharing their
// choices), or an And of such items; nullopt for any other query.
std::optional<PlainQuery> plain_query_of(const QueryNode& query);

struct MatchContext {
  const IndexStore& store;
  bool empty_query = false;  // the query compiled to EmptyQuery: every live entry matches
  const QueryNode& query;
  std::uint32_t total = 0;  // the entry total when matching started
  std::uint64_t generation = 0;
  // Test seam: called by every block that passed its currency check, with the
  // block's first id (or name order position), before it runs. Null normally.
  const std::function<void(std::size_t)>* on_block = nullptr;
  // The plain form of the query, when it has one (plain_query_of); matched
  // through the tree when absent.
  std::optional<PlainQuery> plain;
  // When set, every block that walks ids also writes the parent and folder
  // flag of each record it visits (live or not) into these lists, which have
  // room for `total` records; blocks write disjoint positions.
  ParentSnapshot* snapshot = nullptr;
  // What every match's name must contain (name_requirements_of); blocks of
  // ids whose name filter lacks it are passed over. Null or empty: none.
  const NameRequirements* requirements = nullptr;
};

// Whether the entry is a match: live, and the query is empty or matches it.
bool entry_matches(const MatchContext& ctx, EntryId id);

// The matches among the ids in [start, end), ascending.
std::vector<EntryId> match_id_block(const MatchContext& ctx, std::uint32_t start, std::uint32_t end);

// The matches among the ids from `start` to the entry total, ascending, from
// blocks [start + 8192·k, ...) run in parallel and joined in block order.
std::vector<EntryId> match_id_blocks(const MatchContext& ctx, std::uint32_t start);

// The matches of a slice of the NameOrder, in slice order.
std::vector<EntryId> match_name_order_slice(const MatchContext& ctx, std::span<const EntryId> slice);

// The matches of the NameOrder positions [start, end), in name order, from
// chunks of 8192 positions. A range that covers much of the order is matched
// by id instead (in blocks over [0, sorted_until), which reads records and
// names in the order they lie in memory) and then read back through the
// NameOrder; the result is the same list either way.
std::vector<EntryId> match_name_order_range(const MatchContext& ctx, std::size_t start, std::size_t end);

// Whether match_name_order_range walks the ids [0, sorted_until) for this
// range (and so writes the context's snapshot for them).
bool name_order_range_walks_ids(const MatchContext& ctx, std::size_t start, std::size_t end);

// The stable merge by name of R (matches from the NameOrder) and T (later
// entries, sorted by name), in parallel output blocks of 8192 ids; nullopt when
// a check found the request stale.
std::optional<std::vector<EntryId>> merge_name_ordered(const IndexStore& store, std::span<const EntryId> r,
                                                       std::span<const EntryId> t, std::uint64_t generation);

// Joins per-block lists in order (parallel copy into one list).
std::vector<EntryId> join_block_lists(std::vector<std::vector<EntryId>>& parts);

}  // namespace nv
