#pragma once
// The one-shot threads the window starts (the saved-index loader, index
// builds, background saves, the mount-list reader, settings saves): each runs
// its body once and is joined, never detached, so no worker outlives the
// application object that handed it its shared handles.
//
// The owner raises the stop flags of its jobs before the set is destroyed; the
// destructor then joins every thread. Finished threads are joined by reap()
// (once per frame), so the set stays small in a long run.
//
// GUI thread only (the bodies run on their own threads and touch only what
// they were given).

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace nv {

class WorkerThreads {
 public:
  WorkerThreads() = default;
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Starts `body` on a new thread. False when the system refuses the thread
  // (the body is dropped without running).
  bool start(std::function<void()> body);

  // Joins the threads whose body has returned.
  void reap();

  // Joins every thread (the owner has told them to stop).
  void join_all();

  std::size_t size() const { return workers_.size(); }

  // Tests: every start fails as when the system refuses a thread.
  void refuse_new_threads_for_tests(bool refuse) { refuse_ = refuse; }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> workers_;
  bool refuse_ = false;
};

}  // namespace nv
