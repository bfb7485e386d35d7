#pragma once
// Named work-stealing pools: one oneTBB task_arena per role, whose worker
// threads carry the names "<role>-<i>" ("scan-0", "search-sort-3") while they
// work in it, so a profiler or `top -H` shows what each thread is doing.
//
// oneTBB shares its worker threads between arenas, so a thread is renamed each
// time it enters this arena; the calling thread of execute() keeps its name.

#include <memory>
#include <string>
#include <utility>

#include <oneapi/tbb/task_arena.h>

namespace nv {

// The processors this process may run on (its affinity mask; the online
// count when the mask cannot be read), or 0 when neither can be read.
unsigned processor_count();

// The thread counts of the program's pools, from a processor count (0 = unknown);
// never more than the processors counted.
unsigned scan_pool_threads(unsigned processors);         // "scan-{i}"
unsigned search_pool_threads(unsigned processors);       // "search-sort-{i}"
unsigned check_pool_threads(unsigned processors);        // "check-{i}"
unsigned archive_pool_threads(unsigned processors);      // "archive-{i}"

class NamedPool {
 public:
  // `threads` is cut to processor_count() (and raised to 1): threads() tells
  // what the pool got.
  NamedPool(std::string role, unsigned threads);
  ~NamedPool();
  NamedPool(const NamedPool&) = delete;
  NamedPool& operator=(const NamedPool&) = delete;

  // Runs f inside the arena (the caller joins in) and returns its result.
  template <class F>
  auto execute(F&& f) -> decltype(f()) {
    return arena_.execute(std::forward<F>(f));
  }

  unsigned threads() const { return threads_; }
  const std::string& role() const { return role_; }
  tbb::task_arena& arena() { return arena_; }

 private:
  class Namer;
  std::string role_;
  unsigned threads_;
  tbb::task_arena arena_;
  std::unique_ptr<Namer> namer_;
};

// Sets the calling thread's name (cut to the 15 bytes Linux keeps).
void set_thread_name(const std::string& name);

}  // namespace nv
