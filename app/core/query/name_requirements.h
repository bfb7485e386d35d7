#pragma once
// What a query asks of every name it can match, in a form the index's name
// filter (index/name_filter.h) can test a whole block of ids against: words
// that must occur in the lower-cased name. A block whose filter lacks them is
// passed over without reading its records; every other block is matched as
// usual, so the results are exactly those of matching every entry.
//
// Only what is certain is kept: a plain word on names (any letter case, whole
// word or not), the text of startwith: and endwith:, and each literal run of a
// wildcard ("*.tar.gz" requires ".tar.gz") are required; an OR is required
// when each of its branches requires some word; an AND requires what each of
// its parts does; negations, paths, folded Arabic letters, regular
// expressions and other functions require nothing. Words shorter than three
// bytes require nothing either.
//
// Threads: pure functions over immutable values.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/index/name_filter.h"
#include "core/query/query_node.h"

namespace nv {

// One requirement: the name holds at least one of these words (each given by
// its trigram bits, name_filter.h).
struct NameRequirement {
  std::vector<std::vector<std::uint16_t>> any_of;
};

struct NameRequirements {
  std::vector<NameRequirement> all_of;
  bool empty() const { return all_of.empty(); }
};

// An OR of more words than this is not used to pass over blocks: testing every
// block against each word would cost more than it saves.
inline constexpr std::size_t kMaxRequirementAlternatives = 64;

NameRequirements name_requirements_of(const QueryNode& query);

// Whether block `b` of the filter may hold a name meeting every requirement.
bool block_may_match(const NameFilter& filter, std::size_t b, const NameRequirements& req);

// Whether the filter is worth testing for this query: false when the
// requirements are empty, or when a sample of blocks spread over the filter
// says that most blocks may hold a match (a common word), so that nearly
// every block would be read after its test anyway.
bool filter_worth_testing(const NameFilter& filter, const NameRequirements& req);

}  // namespace nv
