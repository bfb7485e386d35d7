#pragma once
// The candidate range of the name order: when a query starts with a literal
// (the characters of a wildcard pattern before its first "*" or "?", or the
// text of a "startwith:" term), only the entries whose lower-cased name begins
// with it can match, and they lie together in the NameOrder.
//
// Threads: runs on the search worker while it holds the SharedIndex read lock.

#include <cstddef>
#include <optional>
#include <string>

#include "core/query/query_node.h"

namespace nv {

class IndexStore;

// A half-open range [start, end) of positions in the name order.
struct CandidateRange {
  std::size_t start = 0;
  std::size_t end = 0;

  bool operator==(const CandidateRange&) const = default;
};

// The positions of the name order that can hold matches of the ordered part of
// the index (ids below sorted_until()); entries added later are matched without
// it. Nothing when the query gives no literal prefix: Or, Not and EmptyQuery
// give none, a term with the path byte or case-sensitive gives none, a folded
// term whose prefix holds a letter folding produces gives none. And takes the
// narrowest range of its children (the earlier on equal widths). A prefix that
// sorts after every name, and an empty name order, give an empty range at the
// end; nothing past the end of the order is ever read.
// REQUIRES: the read lock.
std::optional<CandidateRange> pick_candidate_range(const QueryNode& node, const IndexStore& store);

// The literal prefix a term offers to the name order, UTF-8; empty for none.
std::string candidate_prefix(const QueryNode& term);

}  // namespace nv
