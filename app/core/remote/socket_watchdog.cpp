#include "core/remote/socket_watchdog.h"

#include <sys/socket.h>

namespace nv {

SocketWatchdog::SocketWatchdog(int fd) : fd_(fd), thread_([this] { run(); }) {}

SocketWatchdog::~SocketWatchdog() {
  {
    std::lock_guard lk(mu_);
    quit_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void SocketWatchdog::arm(std::chrono::steady_clock::time_point deadline) {
  {
    std::lock_guard lk(mu_);
    deadline_ = deadline;
  }
  cv_.notify_all();
}

void SocketWatchdog::disarm() {
  {
    std::lock_guard lk(mu_);
    deadline_.reset();
  }
  cv_.notify_all();
}

void SocketWatchdog::run() {
  std::unique_lock lk(mu_);
  while (!quit_) {
    if (!deadline_) {
      cv_.wait(lk);
      continue;
    }
    const auto deadline = *deadline_;
    if (cv_.wait_until(lk, deadline) == std::cv_status::timeout && deadline_ && *deadline_ == deadline) {
      // Still armed for this deadline, under the lock: the owner cannot have
      // closed the socket, since it disarms (taking the lock) before closing.
      fired_ = true;
      ::shutdown(fd_, SHUT_RDWR);
      deadline_.reset();
    }
  }
}

}  // namespace nv
