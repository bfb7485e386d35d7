#pragma once
// Taking in the search worker's answers.
//
// An answer is installed only when it answers the newest request (its
// generation equals generation_sent); older ones are dropped. Installing keeps
// what the user had in view when the same query only ran again (an index
// change re-ran it):
//  - the same ids in the same order: selection, current row, anchor and scroll
//    stay untouched;
//  - other ids for the same query: the selected rows are found again by entry
//    (a header row and a location row of one entry are told apart), for up to
//    10,000 selected rows; a larger selection is cleared;
//  - a new query (text, filter, match toggles, sort key or direction): the
//    selection is cleared and the table shows its top.
// The exclusion projection's hidden rows stay hidden, the rows are rebuilt and
// the search time is shown unless the answer was a background re-run.
//
// GUI thread only.

#include <cstdint>

#include "core/search/search_request.h"

namespace nv {

struct MainApp;
struct ResultsState;

// The most selected rows that are found again after a re-run.
inline constexpr std::uint64_t kMaxRemappedRows = 10000;

// Installs one answer (or drops it when outdated). Gives whether it was installed.
bool install_search_result(MainApp& app, SearchResult result);

// Rebuilds result_rows and member_rows from display_ids, group_info and
// expanded_groups.
void rebuild_result_rows(ResultsState& results);

}  // namespace nv
