#pragma once
// Matching one index entry against a compiled query.
//
// Threads: called from many threads of the search pool at once over the same
// tree, while the search worker holds the SharedIndex read lock. Nothing here
// writes shared state; texts of entries are borrowed from the name pools, and
// full paths are built per call only for terms that need them.

#include <string_view>

#include "core/index/entry_record.h"
#include "core/query/query_node.h"

namespace nv {

class IndexStore;

// Whether the entry matches the tree. Each Not flips the answer of what it
// holds; And needs every child (none: true), Or one child (none: false),
// EmptyQuery always matches, Invalid never. A term first lets through only files
// (files only) or only folders (folders only), then tests its text: the name,
// or the full path when its path byte is set, as stored when case-sensitive and
// lower-cased otherwise, with Arabic letters folded when the term is folded.
// REQUIRES: the read lock; `id` below the entry total and not removed.
bool match_query_node(const QueryNode& node, const IndexStore& store, EntryId id);

// The number of Unicode scalar values of a UTF-8 text (ill-formed bytes count
// one each).
std::int64_t count_scalar_values(std::string_view text);

}  // namespace nv
