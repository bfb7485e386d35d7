#pragma once
// The application object's search: the text of the search box, the match
// options, filter and order of the Search menu, the generations of the newest
// request sent and of the result on screen, the query of that result, the
// search history and the recent-searches list.
//
// Plain data; GUI thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/query/match_options.h"
#include "core/search/result_orders.h"
#include "core/settings/search_history.h"
#include "ui/state/app_host.h"

namespace nv {

// The query of the result on screen (grouping and folding are not part of it).
struct ShownQuery {
  std::string text;
  std::uint64_t filter = 0;
  MatchOptions options;
  SortKey sort_key = SortKey::name;
  bool ascending = true;
  bool operator==(const ShownQuery&) const = default;
};

struct SearchState {
  std::string search_text;
  bool search_edited = false;
  std::optional<Instant> last_search_edit;
  MatchOptions match_options;
  std::uint64_t filter_index = 0;
  SortKey sort_key = SortKey::name;
  bool sort_ascending = true;
  std::uint64_t generation_sent = 0;
  std::uint64_t generation_shown = 0;
  std::uint64_t background_generation = 0;  // the latest automatic re-run
  std::uint64_t query_key = 0;
  bool content_query = false;  // the newest request's query reads file contents
  std::optional<ShownQuery> shown_query;
  std::chrono::nanoseconds last_search_time{0};
  SearchHistory history;
  bool recent_open = false;
  std::optional<std::size_t> recent_highlight;
  bool focus_search_box = true;
  bool save_on_close = false;
};

// Whether a search answer is still awaited.
inline bool search_pending(const SearchState& search) { return search.generation_sent != search.generation_shown; }

}  // namespace nv
