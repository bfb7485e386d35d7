#pragma once
// The process-wide slot for the one job that runs after the window is gone
// (the final save of the index).
//
// The frame that handles the close request parks the job here; `main` takes it
// out after the run loop has returned and runs it. Putting a job in drops a job
// already there without running it. Any thread may use the slot; the mutex is
// held only while the content is swapped, never while a job runs.

#include <functional>
#include <mutex>
#include <optional>

namespace nv {

// A boxed job: takes nothing, returns nothing, runs once.
using ParkedExitJob = std::move_only_function<void()>;

class ExitJobSlot {
 public:
  // The program's one slot.
  static ExitJobSlot& instance();

  // Parks `job`, dropping (not running) one that was there.
  void put(ParkedExitJob job);
  // Takes the job out, leaving the slot empty; none when it was empty.
  std::optional<ParkedExitJob> take();

 private:
  std::mutex mutex_;
  std::optional<ParkedExitJob> job_;
};

}  // namespace nv
