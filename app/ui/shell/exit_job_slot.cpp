#include "ui/shell/exit_job_slot.h"

#include <utility>

namespace nv {

ExitJobSlot& ExitJobSlot::instance() {
  static ExitJobSlot slot;
  return slot;
}

void ExitJobSlot::put(ParkedExitJob job) {
  std::optional<ParkedExitJob> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped = std::exchange(job_, std::move(job));
  }
  // `dropped` is destroyed here, outside the lock: its captures may be heavy.
}

std::optional<ParkedExitJob> ExitJobSlot::take() {
  std::lock_guard lock(mutex_);
  return std::exchange(job_, std::nullopt);
}

}  // namespace nv
