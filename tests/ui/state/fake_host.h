#pragma once
// An AppHost for tests: a clock the test moves, and records of every frame,
// clipboard text and title the application asked for.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ui/shell/screenshot.h"
#include "ui/state/app_host.h"

namespace nv::test {

class FakeHost : public AppHost {
 public:
  Instant clock = Instant{} + std::chrono::hours(1000);
  std::int64_t unix_clock = 1'700'000'000;
  bool closing = false;
  bool close_asked = false;  // the application asked the window to close

  int repaints = 0;
  std::vector<std::chrono::nanoseconds> delays;
  std::vector<std::string> clipboard;
  std::vector<std::string> titles;
  int screenshot_frames = 0;

  Instant now() const override { return clock; }
  std::int64_t unix_now() const override { return unix_clock; }
  void request_repaint() override { ++repaints; }
  void request_repaint_after(std::chrono::nanoseconds delay) override { delays.push_back(delay); }
  void set_clipboard_text(std::string_view text) override { clipboard.emplace_back(text); }
  void set_title(std::string_view title) override { titles.emplace_back(title); }
  bool close_requested() const override { return closing; }
  void request_close() override { close_asked = true; }
  void screenshot_frame(ScreenshotStep&) override { ++screenshot_frames; }

  void advance(std::chrono::nanoseconds d) { clock += d; }
  // The earliest frame asked for since the last forget().
  std::optional<std::chrono::nanoseconds> soonest() const {
    if (delays.empty()) return std::nullopt;
    return *std::min_element(delays.begin(), delays.end());
  }
  void forget() {
    delays.clear();
    repaints = 0;
  }
};

}  // namespace nv::test
