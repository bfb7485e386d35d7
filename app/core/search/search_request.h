#pragma once
// What the window sends the search worker, and what comes back.
//
// SearchRequest: one per change of the search (text, filter, match toggles,
// sort key, direction, grouping, Arabic folding), sent at once without delay.
// Before sending, the window raises its generation and stores it in
// SortGeneration (search_generation.h), so every older request is stale from
// then on; when the query itself changed it also sets its query key to that
// generation, while a change of order or grouping alone keeps the key, which
// lets the worker reuse its last matches.
//
// SearchResult: the answer to one request. Its lists are reference counted and
// never change once made: the worker's cache, the result and the window may
// hold the same list at once, and they cross threads only through channels.
// The window installs a result only when its generation equals the window's
// current generation; a late older result is dropped there.
//
//   uint64_t g = ++generation_sent;
//   if (kind == SearchRequestKind::query_changed) query_key = g;
//   SortGeneration::store(g);
//   worker.send(SearchRequest{text, index, new_index_progress(), g, query_key, ...});

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/search/grouping.h"
#include "core/query/match_options.h"
#include "core/search/result_orders.h"
#include "core/search/search_snapshot.h"

namespace nv {

// Why a request is sent: the query itself changed (typing, the filter, the
// match toggles, a history pick, Arabic folding, index changes, the direction
// entries of the Sort by menu), or only the sort key or grouping changed
// (column headers, the key entries of the Sort by menu, the grouping setting).
enum class SearchRequestKind : std::uint8_t {
  query_changed = 0,
  order_only = 1,
};

using SharedIds = std::shared_ptr<const std::vector<EntryId>>;
// The parents and folder flags of every record, indexed by EntryId (vectors
// whose growth leaves items unset; search_snapshot.h).
using SharedParents = std::shared_ptr<const ParentList>;
using SharedFolderFlags = std::shared_ptr<const FolderFlagList>;

// Phases of a search's IndexProgress: matching, then sorting (status line
// "Searching | background" / "Sorting search results | background").
inline constexpr std::uint64_t kSearchPhaseMatching = 0;
inline constexpr std::uint64_t kSearchPhaseSorting = 2;

struct SearchRequest {
  std::string query;                        // the search box text
  SharedIndex index;                        // the cache compares its identity, never its contents
  std::shared_ptr<IndexProgress> progress;  // a fresh record for this request (phase, finished)
  std::uint64_t generation = 0;             // the window's generation for this request
  std::uint64_t query_key = 0;              // the window's query key when the request was made
  std::uint64_t filter = 0;                 // file-type filter index 0..7 (filter_preset.h)
  MatchOptions options;                     // the four match toggles
  bool fold = false;                        // fold Arabic letter variants (setting arabic_loose)
  bool ascending = true;                    // the direction
  bool group = false;                       // group identical files (setting group_identical)
  SortKey sort_key = SortKey::name;
};

struct SearchResult {
  std::uint64_t generation = 0;             // of the request it answers
  std::shared_ptr<const GroupInfo> groups;  // set exactly when the request asked for grouping
  SharedIds ids;                            // the display list in its final order
  // The parent (kNoEntry for none) and is_folder byte of every record of the
  // index, removed ones included, position k for id k, as the index stood when
  // the matches were made. The same lists come back for every result that
  // reuses those matches.
  SharedParents parents;
  SharedFolderFlags folder_flags;
  // From taking the request off the channel to just before sending.
  std::chrono::nanoseconds elapsed{0};
};

}  // namespace nv
