#include "ui/shell/close_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

namespace nv {

namespace {

constexpr std::array<int, 3> kCloseSignals{SIGTERM, SIGINT, SIGHUP};

// The pipe stays open for the life of the process: a handler that runs on
// another thread while the waker is being stopped must never write to a file
// descriptor that was closed and perhaps reused.
int g_pipe_read = -1;
int g_pipe_write = -1;
std::atomic<bool> g_requested{false};
std::atomic<bool> g_stopping{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void on_close_signal(int) {
  const int saved_errno = errno;
  // Only the first signal closes the window; from now on the default actions stand.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int s : kCloseSignals) sigaction(s, &dfl, nullptr);
  g_requested.store(true);
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(g_pipe_write, &byte, 1);
  errno = saved_errno;
}

bool open_pipe() {
  if (g_pipe_read >= 0) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // A full pipe must never block a handler; one byte waiting is enough to wake.
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  g_pipe_read = fds[0];
  g_pipe_write = fds[1];
  return true;
}

void set_actions(void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (int s : kCloseSignals) sigaddset(&sa.sa_mask, s);  // one handler at a time
  // Worker threads' system calls go on rather than fail with EINTR.
  sa.sa_flags = SA_RESTART;
  for (int s : kCloseSignals) sigaction(s, &sa, nullptr);
}

}  // namespace

struct CloseSignals::Impl {
  std::thread waker;
};

std::unique_ptr<CloseSignals> CloseSignals::install(RepaintHandle wake) {
  if (!open_pipe()) return nullptr;
  g_requested.store(false);
  g_stopping.store(false);
  auto impl = std::make_unique<Impl>();
  try {
    impl->waker = std::thread([wake] {
      char buffer[16];
      for (;;) {
        const ssize_t n = read(g_pipe_read, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (g_stopping.load() || n <= 0) return;
        wake.request_repaint();
      }
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  set_actions(on_close_signal);
  return std::unique_ptr<CloseSignals>(new CloseSignals(std::move(impl)));
}

CloseSignals::CloseSignals(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

CloseSignals::~CloseSignals() {
  set_actions(SIG_DFL);
  g_stopping.store(true);
  const char byte = 0;
  while (write(g_pipe_write, &byte, 1) < 0 && errno == EINTR) {
  }
  if (impl_->waker.joinable()) impl_->waker.join();
  // Bytes of signals that came while stopping are dropped with the next install.
  char buffer[16];
  const int flags = fcntl(g_pipe_read, F_GETFL);
  fcntl(g_pipe_read, F_SETFL, flags | O_NONBLOCK);
  while (read(g_pipe_read, buffer, sizeof buffer) > 0) {
  }
  fcntl(g_pipe_read, F_SETFL, flags);
}

bool CloseSignals::take_request() { return g_requested.exchange(false); }

}  // namespace nv
