#pragma once
// What the frame update asks of the window around it, as a small interface:
// the clock, new frames, the clipboard, the title, the close request and the
// screenshot step. The real window implements it over the run loop's frame
// (frame_host.h); tests implement it with a made-up clock and records of what
// was asked, so `update` and `handle_worker_events` run without a display.
//
// GUI thread only; a host lives for one frame or one test. Workers never see
// it: they hold a WorkerRepaint (app_event.h) instead.

#include <chrono>
#include <cstdint>
#include <string_view>

namespace nv {

class ScreenshotStep;

// Every instant of the application object is on the monotonic clock.
using AppClock = std::chrono::steady_clock;
using Instant = AppClock::time_point;

class AppHost {
 public:
  virtual ~AppHost() = default;

  // Monotonic time of this frame.
  virtual Instant now() const = 0;
  // Wall-clock time in whole Unix seconds (0 when the clock reads before 1970).
  virtual std::int64_t unix_now() const = 0;

  // Another frame as soon as possible / no later than `delay` from now.
  virtual void request_repaint() = 0;
  virtual void request_repaint_after(std::chrono::nanoseconds delay) = 0;

  // Puts a text on the clipboard.
  virtual void set_clipboard_text(std::string_view text) = 0;
  // Sets the main window's title.
  virtual void set_title(std::string_view title) = 0;
  // True in the frame in which the window was asked to close.
  virtual bool close_requested() const = 0;
  // Asks the window to close as its close button does: a following frame
  // sees close_requested() (File > Exit).
  virtual void request_close() = 0;

  // One frame of screenshot mode: counts the frame, asks for the next one,
  // captures at the right frame and gives up after too many.
  virtual void screenshot_frame(ScreenshotStep& step) = 0;
};

}  // namespace nv
