#include "ui/state/request_search.h"

#include "core/query/query_compile.h"
#include "core/query/search_generation.h"
#include "ui/state/main_app.h"

namespace nv {

void request_search(MainApp& app, SearchRequestKind kind) {
  SearchState& s = app.search;
  const std::uint64_t generation = ++s.generation_sent;
  SortGeneration::store(generation);
  const bool fold = app.settings.arabic_loose;
  if (kind == SearchRequestKind::query_changed) {
    s.query_key = generation;
    // Compiled once here only to learn whether results wait for file contents;
    // a term compiled on this thread never reads a file (generation slot 0).
    s.content_query = query_has_content_term(compile_query(s.search_text, s.filter_index, s.match_options, fold));
  }
  app.jobs.search_progress = new_index_progress();
  app.results.drag_cancel_requested = true;
  if (!app.channels.search_worker) return;
  SearchRequest request;
  request.query = s.search_text;
  request.index = app.jobs.shared_index;
  request.progress = app.jobs.search_progress;
  request.generation = generation;
  request.query_key = s.query_key;
  request.filter = s.filter_index;
  request.options = s.match_options;
  request.fold = fold;
  request.ascending = s.sort_ascending;
  request.group = app.settings.group_identical;
  request.sort_key = s.sort_key;
  app.channels.search_worker->send(std::move(request));
}

}  // namespace nv
