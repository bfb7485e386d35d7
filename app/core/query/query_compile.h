#pragma once
// The query language's face towards the search worker: compiling what a search
// request carries into one tree.
//
// compile_query runs on the search worker thread (once per request) and on the
// GUI thread (to learn whether a query reads files). It does not read the index;
// date terms read the clock and content terms the calling thread's generation
// slot. The tree it returns is then only read, by many matching threads at once.

#include <cstdint>
#include <string_view>

#include "core/query/match_options.h"
#include "core/query/query_node.h"

namespace nv {

// Parses `text` with the four match options as the starting switches of every
// word. A filter index of 1 to 7 adds its preset's tree (filter_preset.h): the
// preset alone when the query is empty, otherwise And(preset, query), in that
// order and never reordered; 0 and any index above 7 add nothing. With `fold`,
// Arabic letter variants are folded in the text terms (query_folding.h).
// Never fails; an empty or blank text gives EmptyQuery.
QueryNode compile_query(std::string_view text, std::uint64_t filter_index, const MatchOptions& options,
                        bool fold);

}  // namespace nv
