#pragma once
// A deadline for a blocking library call on a socket it owns.
//
// libssh's blocking calls do not all honour a time limit (an SFTP request
// waits as long as the server stays silent). The watchdog bounds them from
// outside: while armed, a thread waits for the deadline and then shuts the
// socket down (shutdown(2), never close(2), so the descriptor stays the
// library's and cannot be reused under it). The library's call then fails at
// once, and the caller, seeing fired(), reports a time-out. A connection whose
// watchdog fired is finished: every later call fails.
//
// Threads: arm/disarm/fired from the owner's thread; the watchdog's own thread
// only waits and shuts the socket down. The socket must stay open while the
// watchdog is armed; disarm (or drop the watchdog) before closing it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace nv {

class SocketWatchdog {
 public:
  explicit SocketWatchdog(int fd);
  ~SocketWatchdog();
  SocketWatchdog(const SocketWatchdog&) = delete;
  SocketWatchdog& operator=(const SocketWatchdog&) = delete;

  void arm(std::chrono::steady_clock::time_point deadline);
  void disarm();
  bool fired() const { return fired_.load(); }

 private:
  void run();

  const int fd_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool quit_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// Arms for the length of a scope.
class ArmedDeadline {
 public:
  ArmedDeadline(SocketWatchdog& w, std::chrono::steady_clock::time_point deadline) : w_(w) { w_.arm(deadline); }
  ~ArmedDeadline() { w_.disarm(); }
  ArmedDeadline(const ArmedDeadline&) = delete;
  ArmedDeadline& operator=(const ArmedDeadline&) = delete;

 private:
  SocketWatchdog& w_;
};

}  // namespace nv
