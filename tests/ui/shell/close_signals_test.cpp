#include "ui/shell/close_signals.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace nv {
namespace {

// Each case runs in a child process of its own, since it changes what the
// process does on these signals. The first signal of the three asks for a
// close (once); any second one, of the same kind or not, ends at once.
TEST(CloseSignals, FirstSignalAsksForACloseOnceASecondEndsTheProcess) {
  const std::pair<int, int> cases[] = {{SIGTERM, SIGTERM}, {SIGTERM, SIGINT}, {SIGHUP, SIGTERM}, {SIGINT, SIGHUP}};
  for (const auto& [first, second] : cases) {
    SCOPED_TRACE(::testing::Message() << first << " then " << second);
    EXPECT_EXIT(
        {
          auto signals = CloseSignals::install(RepaintHandle{});
          if (!signals) _exit(3);
          if (signals->take_request()) _exit(4);
          raise(first);
          if (!signals->take_request()) _exit(5);
          if (signals->take_request()) _exit(6);
          raise(second);
          _exit(7);
        },
        ::testing::KilledBySignal(second), "");
  }
}

// Once the window is gone the signals have their default action again.
TEST(CloseSignals, RemovedHandlersLeaveTheDefaultAction) {
  EXPECT_EXIT(
      {
        CloseSignals::install(RepaintHandle{}).reset();
        raise(SIGTERM);
        _exit(7);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace nv
