#include "core/base/thread_pool.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <fmt/format.h>
#include <oneapi/tbb/task_scheduler_observer.h>

namespace nv {

unsigned processor_count() {
  // The processors this process may run on, not those the machine has: under
  // taskset or a container's CPU set, a pool sized by the machine would ask
  // oneTBB for more workers than it will start (and it says so on stderr).
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 0;
}

unsigned scan_pool_threads(unsigned p) {
  if (p == 0) return 4;
  return std::min(p, 8u);
}

unsigned search_pool_threads(unsigned p) {
  if (p == 0) return 2;
  if (p < 2) return 1;
  return std::min(p - 1, 8u);
}

unsigned check_pool_threads(unsigned p) {
  if (p == 0) return 4;
  return std::min(p, 8u);
}

unsigned archive_pool_threads(unsigned p) {
  if (p == 0) return 2;
  return std::clamp(p, 1u, 4u);
}

void set_thread_name(const std::string& name) {
  std::string cut = name.substr(0, 15);
  pthread_setname_np(pthread_self(), cut.c_str());
}

class NamedPool::Namer : public tbb::task_scheduler_observer {
 public:
  Namer(tbb::task_arena& arena, std::string role) : tbb::task_scheduler_observer(arena), role_(std::move(role)) {
    observe(true);
  }
  ~Namer() override { observe(false); }
  void on_scheduler_entry(bool is_worker) override {
    if (!is_worker) return;
    set_thread_name(fmt::format("{}-{}", role_, tbb::this_task_arena::current_thread_index()));
  }

 private:
  std::string role_;
};

namespace {

// A pool never asks for more threads than the processors the process may run
// on, whoever sized it (a pool function, a job's own count, a benchmark's
// option): oneTBB starts no more workers than that and says so on standard
// error, which the scan benchmark's callers read as a failure.
unsigned allowed_threads(unsigned asked) {
  const unsigned processors = processor_count();
  const unsigned threads = std::max(asked, 1u);
  return processors == 0 ? threads : std::min(threads, processors);
}

}  // namespace

// At most `threads` threads work in the arena at once. One slot is kept for
// the thread calling execute(), which works in the arena while it waits, so
// the arena asks oneTBB for one worker less: a pool as large as the
// processors the process may use then asks for no more workers than oneTBB
// starts.
NamedPool::NamedPool(std::string role, unsigned threads)
    : role_(std::move(role)),
      threads_(allowed_threads(threads)),
      arena_(static_cast<int>(threads_), 1),
      namer_(std::make_unique<Namer>(arena_, role_)) {}

NamedPool::~NamedPool() { namer_.reset(); }

}  // namespace nv
