#pragma once
// Screenshot mode (--screenshot PATH): the window draws frames without input,
// captures one after 120 frames, saves it and ends the process.
//
// A watchdog thread ends the process with exit code 3 after 90 s whatever
// state the program is in, so a screenshot run always ends. More than 1200
// frames without a captured image end it with code 2. After the capture the
// process ends with code 0 whether or not the image could be written; a failed
// write says why on standard error.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "ui/shell/window_surface.h"

namespace nv {

class GuiFrame;

inline constexpr int kScreenshotFrame = 120;
inline constexpr int kScreenshotGiveUpFrames = 1200;
inline constexpr int kScreenshotWatchdogSeconds = 90;
inline constexpr int kExitScreenshotNotTaken = 2;
inline constexpr int kExitScreenshotWatchdog = 3;

// Premultiplied to straight alpha, in place: channels of pixels whose alpha a is
// 1..254 become min(255, c * (255 / a) + 0.5) truncated; alpha 0 and 255 stay.
void straighten_alpha(std::vector<std::uint8_t>& rgba);

// Writes `image` (straight RGBA) to `path` in the format its extension names,
// case-insensitively: .png, .bmp, .tga, .jpg/.jpeg. Creates missing parent
// folders first, whatever the extension or the image. Errors say what failed
// ("unknown image format ...", the system's reason for a failed open or
// write).
std::expected<void, std::string> write_image(const std::string& path, const RgbaImage& image);

// The capture callback: straightens the alpha, writes the image (reporting a
// failure on standard error) and ends the process with exit code 0.
[[noreturn]] void save_screenshot(const std::string& path, const RgbaImage& image);

// Starts the detached watchdog thread: after `seconds` it ends the process with
// exit code 3. A thread that cannot be started ends the process with a message.
void start_screenshot_watchdog(int seconds = kScreenshotWatchdogSeconds);

// The per-frame step of screenshot mode, run at the end of every update while a
// screenshot path is set.
class ScreenshotStep {
 public:
  explicit ScreenshotStep(std::string path) : path_(std::move(path)) {}
  void on_frame(GuiFrame& frame);
  int frames_drawn() const { return frames_drawn_; }
  bool requested() const { return requested_; }

 private:
  std::string path_;
  int frames_drawn_ = 0;
  bool requested_ = false;
};

}  // namespace nv
