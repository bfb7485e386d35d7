#include "core/search/search_worker.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "core/base/thread_pool.h"
#include "core/search/grouping.h"
#include "core/search/parent_path_table.h"
#include "core/query/content_reads.h"
#include "core/query/query_candidates.h"
#include "core/query/query_compile.h"
#include "core/search/result_orders.h"
#include "core/search/result_sorter.h"
#include "core/query/search_generation.h"
#include "core/search/search_matching.h"
#include "core/search/search_snapshot.h"

namespace nv {

namespace {

using Clock = std::chrono::steady_clock;

// The worker's memory of its last search; touched only by the worker thread.
struct SearchCache {
  enum class State { empty, matched, sorted_ascending, sorted_descending };
  State state = State::empty;
  bool sorted_grouped = false;        // the group flag the sorted list was made for
  SortKey sorted_key = SortKey::name;  // the key the sorted list was made for
  SharedIds sorted;                   // the last display list sent
  SharedIndex index;                  // the handle the matches were made from
  std::uint64_t entry_total = 0;      // the store's entry total when they were made
  SharedIds matches;                  // all matches, in name order
  SharedParents parents;
  SharedFolderFlags folder_flags;
  std::uint64_t query_key = 0;
  SharedIds grouped;  // the grouped display list, in name order
  std::shared_ptr<const GroupInfo> groups;
};

// The parent snapshot of the last match, kept for the next one: parents and
// folder flags change only where the store's layout stamp changes, so while it
// holds, a new search reuses the lists (or extends them by the entries added
// since) instead of reading every record again. Touched only by the worker.
struct SnapshotMemo {
  SharedIndex index;
  std::uint64_t layout = 0;
  std::uint64_t total = 0;
  SharedParents parents;
  SharedFolderFlags folder_flags;
};

// The memo's lists for `total` entries of `s`, extended when entries were
// added; nullopt when the memo does not fit the store (then matching writes a
// new snapshot) or the request went stale while extending.
std::optional<std::pair<SharedParents, SharedFolderFlags>> reuse_snapshot(const SnapshotMemo& memo,
                                                                          const SearchRequest& req,
                                                                          const IndexStore& s, std::uint64_t total) {
  if (!memo.parents || memo.index != req.index || memo.layout != s.layout_stamp() || memo.total > total)
    return std::nullopt;
  if (memo.total == total) return std::pair{memo.parents, memo.folder_flags};
  ParentSnapshot snap;
  snap.parents.resize(total);
  snap.folder_flags.resize(total);
  std::copy(memo.parents->begin(), memo.parents->end(), snap.parents.begin());
  std::copy(memo.folder_flags->begin(), memo.folder_flags->end(), snap.folder_flags.begin());
  if (!fill_parent_snapshot(s, snap, memo.total, total, req.generation)) return std::nullopt;
  return std::pair{std::make_shared<const ParentList>(std::move(snap.parents)),
                   std::make_shared<const FolderFlagList>(std::move(snap.folder_flags))};
}

enum class Outcome {
  done,       // the display list is ready
  abandoned,  // the request went stale: send nothing
  rematch,    // the cached matches no longer fit the store: match again
};

bool current(const SearchRequest& r) { return SortGeneration::is_current(r.generation); }

void set_phase(const SearchRequest& r, std::uint64_t phase) {
  if (r.progress) r.progress->phase.store(phase);
}

// Matching under one read lock: the NameOrder range, the unordered tail, the
// merge and the snapshot. Fills the cache; false when abandoned (the cache is
// then empty). REQUIRES: the read lock on `s`.
bool match_locked(const SearchRequest& req, const IndexStore& s, const QueryNode& query, SearchCache& cache,
                  SnapshotMemo& memo) {
  cache = SearchCache{};
  const bool empty = query.kind() == QueryNodeKind::EmptyQuery;
  const auto total = static_cast<std::uint32_t>(s.entry_total());
  // The last search's snapshot serves when the layout is unchanged. Otherwise
  // the snapshot is written by the blocks that walk ids while they match, and
  // the worker then reads only the records that matching did not walk.
  auto reused = reuse_snapshot(memo, req, s, total);
  if (!current(req)) return false;
  ParentSnapshot snap;
  if (!reused) {
    snap.parents.resize(total);
    snap.folder_flags.resize(total);
  }
  // The name filter is tested only when it can pass over a fair share of the
  // blocks: a common word would pay the test and still read nearly all.
  const NameRequirements required = name_requirements_of(query);
  const bool filter = filter_worth_testing(s.name_filter(), required);
  const MatchContext ctx{s,       empty, query, total, req.generation, nullptr, plain_query_of(query),
                         reused ? nullptr : &snap, filter ? &required : nullptr};
  std::uint64_t snapped_below = 0;  // [0, snapped_below) and [sorted_until, total) are written

  std::vector<EntryId> matches;
  std::shared_ptr<const std::vector<EntryId>> whole_order;  // the matches when set
  if (s.sorted_until() == 0) {
    matches = match_id_blocks(ctx, 0);
    snapped_below = total;
    if (!current(req)) return false;
    set_phase(req, kSearchPhaseSorting);
    if (!sort_ids_cancellable(matches, NameOrderCmp{s}, req.generation)) return false;
  } else {
    const auto sorted_until = static_cast<std::uint32_t>(std::min<std::uint64_t>(s.sorted_until(), total));
    std::vector<EntryId> ordered;
    if (empty && s.removed_count() == 0) {
      // Every entry of the order, live: the store's own list serves, shared
      // rather than copied (80 MB of fresh memory at 20,000,000 entries).
      whole_order = s.shared_name_order();
    } else {
      CandidateRange range{0, s.name_order().size()};
      if (auto picked = pick_candidate_range(query, s)) range = *picked;
      if (name_order_range_walks_ids(ctx, range.start, range.end)) snapped_below = sorted_until;
      ordered = match_name_order_range(ctx, range.start, range.end);
    }
    if (!current(req)) return false;
    std::vector<EntryId> tail = match_id_blocks(ctx, sorted_until);
    if (!current(req)) return false;
    if (!reused && snapped_below < sorted_until &&
        !fill_parent_snapshot(s, snap, snapped_below, sorted_until, req.generation))
      return false;
    if (tail.empty()) {
      matches = std::move(ordered);
    } else {
      set_phase(req, kSearchPhaseSorting);
      if (!sort_ids_cancellable(tail, NameOrderCmp{s}, req.generation)) return false;
      auto merged = merge_name_ordered(s, whole_order ? *whole_order : ordered, tail, req.generation);
      if (!merged) return false;
      matches = std::move(*merged);
      whole_order.reset();
    }
  }
  // Every block ran (a skipped block means the generation moved on, which
  // this check sees), so the snapshot is complete.
  if (!current(req)) return false;

  cache.state = SearchCache::State::matched;
  cache.index = req.index;
  cache.entry_total = total;
  cache.matches = whole_order ? std::move(whole_order) : std::make_shared<const std::vector<EntryId>>(std::move(matches));
  if (reused) {
    cache.parents = std::move(reused->first);
    cache.folder_flags = std::move(reused->second);
  } else {
    cache.parents = std::make_shared<const ParentList>(std::move(snap.parents));
    cache.folder_flags = std::make_shared<const FolderFlagList>(std::move(snap.folder_flags));
  }
  cache.query_key = req.query_key;
  memo = SnapshotMemo{req.index, s.layout_stamp(), total, cache.parents, cache.folder_flags};
  return true;
}

// Matching, for a query compiled once for the request. A query without
// content terms is matched under one read lock. One with content terms is
// matched in rounds (content_reads.h): the files its terms need are read
// between rounds with the lock released, so that a long content search never
// holds up a writer (nor, since the lock prefers writers, the window's reads
// behind it); only the last round, made under one lock from answers that
// still fit the store, fills the cache.
bool match_request(const SearchRequest& req, SearchCache& cache, SnapshotMemo& memo) {
  cache = SearchCache{};
  if (!current(req)) return false;
  // Content terms record the generation they may read files for.
  search_tls_slot() = req.generation;
  QueryNode query = compile_query(req.query, req.filter, req.options, req.fold);
  std::optional<ContentReads> reads;
  if (query_has_content_term(query)) reads.emplace(query, req.generation);
  for (int round = 1;; ++round) {
    {
      auto lock = req.index->read();
      if (!current(req)) return false;
      if (!match_locked(req, *lock, query, cache, memo)) return false;
      if (!reads || !reads->has_noted() || round == kContentRounds) return true;
    }
    cache = SearchCache{};
    if (!reads->read_noted()) return false;
  }
}

// Sorts `ids` ascending by a key other than Name. REQUIRES: the read lock.
bool sort_by_key(const IndexStore& s, SortKey key, std::vector<EntryId>& ids, std::uint64_t generation) {
  switch (key) {
    case SortKey::name:
      return sort_ids_cancellable(ids, NameOrderCmp{s}, generation);
    case SortKey::path: {
      auto table = build_parent_path_table(s, ids, generation);
      if (!table) return false;
      return sort_ids_cancellable(ids, FolderOrderCmp{s, *table}, generation);
    }
    case SortKey::size:
      return sort_ids_cancellable(ids, SizeOrderCmp{s}, generation);
    case SortKey::extension:
      return sort_ids_cancellable(ids, ExtensionOrderCmp{s}, generation);
    case SortKey::date_modified:
      return sort_ids_cancellable(ids, DateOrderCmp{s}, generation);
  }
  return false;
}

// Grouping and ordering of the cached matches into the display list.
Outcome order_request(const SearchRequest& req, SearchCache& cache, SharedIds& out) {
  set_phase(req, kSearchPhaseSorting);

  if (req.group && !cache.groups) {
    auto lock = req.index->read();
    if (lock->entry_total() < cache.entry_total) return Outcome::rematch;
    auto grouped = group_identical_files(*lock, *cache.matches, req.generation);
    if (!grouped) return Outcome::abandoned;
    cache.grouped = std::make_shared<const std::vector<EntryId>>(std::move(grouped->list));
    cache.groups = std::make_shared<const GroupInfo>(std::move(grouped->info));
  }
  const SharedIds& base = req.group ? cache.grouped : cache.matches;

  SharedIds sorted;
  const bool cached_ascending = cache.state == SearchCache::State::sorted_ascending;
  if (cache.state == SearchCache::State::matched || cache.sorted_key != req.sort_key ||
      cache.sorted_grouped != req.group) {
    if (req.sort_key == SortKey::name) {
      if (req.ascending) {
        sorted = base;
      } else {
        auto reversed = copy_ids_cancellable(*base, /*reverse=*/true, req.generation);
        if (!reversed) return Outcome::abandoned;
        sorted = std::make_shared<const std::vector<EntryId>>(std::move(*reversed));
      }
    } else {
      auto copy = copy_ids_cancellable(*base, /*reverse=*/false, req.generation);
      if (!copy) return Outcome::abandoned;
      {
        auto lock = req.index->read();
        if (!current(req)) return Outcome::abandoned;
        if (lock->entry_total() < cache.entry_total) return Outcome::rematch;
        if (!sort_by_key(*lock, req.sort_key, *copy, req.generation)) return Outcome::abandoned;
      }
      if (!req.ascending && !reverse_ids_cancellable(*copy, req.generation)) return Outcome::abandoned;
      sorted = std::make_shared<const std::vector<EntryId>>(std::move(*copy));
    }
  } else if (cached_ascending == req.ascending) {
    sorted = cache.sorted;
  } else {
    auto reversed = copy_ids_cancellable(*cache.sorted, /*reverse=*/true, req.generation);
    if (!reversed) return Outcome::abandoned;
    sorted = std::make_shared<const std::vector<EntryId>>(std::move(*reversed));
  }
  if (!current(req)) return Outcome::abandoned;

  cache.sorted = sorted;
  cache.state = req.ascending ? SearchCache::State::sorted_ascending : SearchCache::State::sorted_descending;
  cache.sorted_grouped = req.group;
  cache.sorted_key = req.sort_key;
  out = std::move(sorted);
  return Outcome::done;
}

// One request from matching (or reuse) to its display list. nullopt when
// abandoned.
std::optional<SharedIds> serve(const SearchRequest& req, SearchCache& cache, SnapshotMemo& memo) {
  if (!req.index) {
    // No index to search (a caller's mistake, not the window's way): answer as
    // an empty index would.
    cache = SearchCache{};
    cache.parents = std::make_shared<const ParentList>();
    cache.folder_flags = std::make_shared<const FolderFlagList>();
    if (req.group) cache.groups = std::make_shared<const GroupInfo>();
    return std::make_shared<const std::vector<EntryId>>();
  }
  bool reuse = cache.state != SearchCache::State::empty && cache.query_key == req.query_key &&
               cache.index == req.index;
  // A second round only when the store behind the handle was replaced by a
  // smaller one since the matches were made: their ids may lie past its table.
  for (int round = 0; round < 2; ++round) {
    if (!reuse && !match_request(req, cache, memo)) return std::nullopt;
    SharedIds out;
    switch (order_request(req, cache, out)) {
      case Outcome::done:
        return out;
      case Outcome::abandoned:
        return std::nullopt;
      case Outcome::rematch:
        reuse = false;
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

void search_worker_loop(Channel<SearchRequest>& requests, Channel<SearchResult>& results,
                        const RequestRepaint& repaint) {
  SearchCache cache;
  SnapshotMemo memo;
  for (;;) {
    std::optional<SearchRequest> first = requests.recv();
    if (!first) return;
    SearchRequest req = std::move(*first);
    // Requests arrive in generation order: the last one waiting is the newest.
    for (SearchRequest& newer : requests.drain()) req = std::move(newer);
    const Clock::time_point start = Clock::now();
    if (!current(req)) continue;

    std::optional<SharedIds> ids;
    try {
      ids = serve(req, cache, memo);
    } catch (const std::bad_alloc&) {
      // Out of memory for this search's lists: answer nothing rather than end
      // the worker; the next request starts from an empty cache.
      cache = SearchCache{};
      memo = SnapshotMemo{};
      continue;
    }
    if (!ids || !current(req)) continue;

    if (req.progress) req.progress->finished.store(true);
    SearchResult result;
    result.generation = req.generation;
    if (req.group) result.groups = cache.groups;
    result.ids = std::move(*ids);
    result.parents = cache.parents;
    result.folder_flags = cache.folder_flags;
    result.elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
    if (!results.send(std::move(result))) return;
    if (repaint) repaint();
  }
}

void run_search_worker(Channel<SearchRequest>& requests, Channel<SearchResult>& results,
                       const RequestRepaint& repaint) {
  std::unique_ptr<NamedPool> pool;
  try {
    pool = std::make_unique<NamedPool>("search-sort", search_pool_threads(processor_count()));
  } catch (const std::exception&) {
    pool.reset();
  }
  if (!pool) {
    search_worker_loop(requests, results, repaint);
    return;
  }
  pool->execute([&] { search_worker_loop(requests, results, repaint); });
}

SearchWorker::SearchWorker(RequestRepaint repaint)
    : requests_(std::make_shared<Channel<SearchRequest>>()), results_(std::make_shared<Channel<SearchResult>>()) {
  thread_ = std::thread([requests = requests_, results = results_, repaint = std::move(repaint)] {
    run_search_worker(*requests, *results, repaint);
  });
}

SearchWorker::~SearchWorker() {
  requests_->close();
  results_->close();
  if (thread_.joinable()) thread_.join();
}

bool SearchWorker::send(SearchRequest request) { return requests_->send(std::move(request)); }

}  // namespace nv
