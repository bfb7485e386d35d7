/*
 * Starts each job on its own thread with a shared done flag, so reap() joins finished threads
 * without waiting on a running body, while join_all() and the destructor wait for every thread.
 */
#include "ui/state/worker_threads.h"

#include <system_error>

namespace nv {

WorkerThreads::~WorkerThreads() { join_all(); }

bool WorkerThreads::start(std::function<void()> body) {
  if (refuse_) return false;
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread thread([body = std::move(body), done] {
      body();
      // Pairs with the acquire load in reap().
      done->store(true, std::memory_order_release);
    });
    workers_.push_back({std::move(thread), std::move(done)});
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void WorkerThreads::reap() {
  std::erase_if(workers_, [](Worker& w) {
    if (!w.done->load(std::memory_order_acquire)) return false;
    w.thread.join();
    return true;
  });
}

void WorkerThreads::join_all() {
  for (Worker& w : workers_) {
    if (w.thread.joinable()) w.thread.join();
  }
  workers_.clear();
}

}  // namespace nv
