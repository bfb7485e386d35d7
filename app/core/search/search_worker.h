#pragma once
// The search worker: one long-lived background thread that answers every change
// of the search without ever making the window wait.
//
// It takes the newest SearchRequest (dropping older ones that queued up),
// matches the compiled query against the index in parallel blocks of 8192 ids
// on its pool "search-sort-{i}", groups identical files when asked, orders the
// matches by the request's SortKey and direction, sends a SearchResult and asks
// the window for a repaint. A one-slot cache lets a change of order, direction
// or grouping alone (same query key, same index handle) reuse the last matches
// and the very same parents and folder-flag lists.
//
//   SearchWorker worker([ctx] { request_repaint(ctx); });   // starts the thread
//   worker.send(request);                                   // any time, never blocks
//   for (SearchResult& r : worker.drain()) ...              // once per frame
//
// Threads and locks:
//  - The window (one thread) sends requests and drains results; it alone writes
//    SortGeneration, storing each request's generation before sending it.
//  - The worker thread runs the loop inside its pool; every parallel step runs
//    on the pool's threads and ends before the worker goes on.
//  - The SharedIndex read lock is held from the start of matching until the
//    snapshot of parents and folder flags is complete, again for grouping, and
//    again for a sort by any key but Name; never while waiting for a request,
//    sending a result or reading files. A query with content terms is matched
//    in rounds, the files it needs read between them with the lock released
//    (content_reads.h). Writers wait for these stretches only.
//
// Why a newer request always wins, and an older result is never published
// after a newer one:
//  1. Requests travel through one first-in first-out channel from one sender,
//     and the sender stores a request's generation in SortGeneration before it
//     sends it. So generations grow along the channel, and a request that the
//     worker takes is stale exactly when SortGeneration has moved past it.
//  2. The worker serves one request at a time, in channel order, and of the
//     requests waiting at once it keeps only the last (the newest). Results
//     therefore leave the worker in strictly growing generation order: no
//     older result can follow a newer one out of the worker.
//  3. Every block of every step (matching, merge, snapshot, grouping, path
//     table, sort, copy, reversal) first compares SortGeneration with the
//     request's generation, and the worker checks again after each step and
//     right before it sends. A request that went stale is abandoned at the next
//     check: nothing is sent, no repaint, and the loop takes the next request.
//     A newer request thus stops older work after at most one block per pool
//     thread. SortGeneration is read relaxed: nothing is handed over through
//     it, and a stale read only delays a cancellation by one block.
//  4. A result can still go stale between the last check and the window's
//     frame (the user typed meanwhile). The window installs only a result whose
//     generation equals its current generation, so such a result is dropped
//     there; by (2) it can never arrive after the newer result that replaces it.
//  5. Lists in results are immutable and reference counted; the cache shares
//     them with results instead of copying, and nobody writes them after they
//     are made, so the window may read them while the worker sorts anew.
//
// Shutdown: destroying the SearchWorker closes both channels; the loop ends
// after its current request (or at once while waiting) and the thread is
// joined.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/base/channel.h"
#include "core/search/search_request.h"

namespace nv {

// Asks the window for a new frame; callable from the worker thread. May be
// empty (tests, benchmarks).
using RequestRepaint = std::function<void()>;

// The body of the worker thread: builds the pool "search-sort-{i}"
// (search_pool_threads of the processor count) and runs search_worker_loop
// inside it, so that the loop and all its parallel steps share the pool. When
// the pool cannot be built, the loop runs on the calling thread and its steps on
// the process's default pool. Returns when the loop ends.
void run_search_worker(Channel<SearchRequest>& requests, Channel<SearchResult>& results,
                       const RequestRepaint& repaint);

// The loop: one pass per newest request. Ends, dropping its cache, when the
// request channel is closed and empty, or when a result cannot be sent.
void search_worker_loop(Channel<SearchRequest>& requests, Channel<SearchResult>& results,
                        const RequestRepaint& repaint);

// The window's handle: owns both channels and the worker thread.
class SearchWorker {
 public:
  explicit SearchWorker(RequestRepaint repaint = {});
  ~SearchWorker();
  SearchWorker(const SearchWorker&) = delete;
  SearchWorker& operator=(const SearchWorker&) = delete;

  // Hands a request to the worker; never blocks. False when the worker has
  // ended (the request is dropped).
  bool send(SearchRequest request);

  // Results waiting now, oldest first; never blocks.
  std::vector<SearchResult> drain() { return results_->drain(); }
  std::optional<SearchResult> try_receive() { return results_->try_recv(); }
  // Waits at most `timeout` for the next result (tests and benchmarks).
  std::optional<SearchResult> receive_for(std::chrono::milliseconds timeout) {
    return results_->recv_for(timeout);
  }

 private:
  std::shared_ptr<Channel<SearchRequest>> requests_;
  std::shared_ptr<Channel<SearchResult>> results_;
  std::thread thread_;
};

}  // namespace nv
