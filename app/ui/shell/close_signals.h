#pragma once
// Ending the program when the session asks it to (SIGTERM, SIGINT, SIGHUP):
// the window closes as if its close button were clicked, so pending changes are
// applied and the index is saved as on any close.
//
// The signal handler only sets a flag and writes a byte to a pipe; a small
// thread blocked on that pipe wakes the run loop, which turns the flag into a
// close request on the GUI thread. The first of these signals disarms all three,
// so a second one ends the process at once (a close that hangs can still be
// stopped). Signal masks are left alone: processes started from here inherit them.

#include <memory>

#include "ui/shell/repaint.h"

namespace nv {

class CloseSignals {
 public:
  // Installs the handlers and starts the waking thread. Returns null when the
  // pipe or the thread cannot be made (the signals then keep their default action).
  static std::unique_ptr<CloseSignals> install(RepaintHandle wake);
  // Puts the default actions back and stops the thread.
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  // True once after one of the signals arrived.
  bool take_request();

  struct Impl;

 private:
  explicit CloseSignals(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace nv
