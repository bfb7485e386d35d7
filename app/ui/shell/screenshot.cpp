/*
 * Counts frames until a capture is due, then turns the captured pixels into an image file and ends
 * the process. The step run in each frame asks for the capture; the callback it hands over copies
 * the pixels, straightens their alpha, encodes them in memory and writes the bytes to disk. The
 * callback, the frame limit and a detached timer thread can each end the process on their own, so
 * whichever comes first decides the exit code.
 */
#include "ui/shell/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include <stb_image_write.h>

#include "core/base/text.h"
#include "ui/shell/run_loop.h"

namespace nv {
namespace {

// "out/Shot.PNG" gives ".png"; a name without an extension gives an empty string, which
// write_image rejects as an unknown format.
std::string lower_extension(const std::string& path) {
  return to_ascii_lower(std::filesystem::path(path).extension().string());
}

// The stb writers hand over the encoded image in pieces, in order, with `context` passed through
// unchanged; appending them rebuilds the whole file.
void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

std::expected<void, std::string> write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(std::strerror(errno));
  size_t done = 0;
  // A write may take only part of the bytes, so the loop goes on from `done`; one interrupted by a
  // signal is simply tried again.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The text is taken before close, which may change errno.
      std::string reason = n < 0 ? std::strerror(errno) : "nothing written";
      ::close(fd);
      return std::unexpected(reason);
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) return std::unexpected(std::strerror(errno));
  return {};
}

}  // namespace

void straighten_alpha(std::vector<std::uint8_t>& rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const std::uint8_t a = rgba[i + 3];
    // Alpha 0 would divide by zero, and at 255 the scale is 1 and nothing changes.
    if (a == 0 || a == 255) continue;
    const float scale = 255.0f / static_cast<float>(a);
    for (size_t c = 0; c < 3; ++c) {
      // With a = 128 a channel of 64 becomes 64 * 1.992 + 0.5 = 128. The clamp matters when a
      // channel exceeds its alpha: 200 at a = 100 would give 510.
      float v = static_cast<float>(rgba[i + c]) * scale + 0.5f;
      rgba[i + c] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    }
  }
}

std::expected<void, std::string> write_image(const std::string& path, const RgbaImage& image) {
  // The folders come first, whatever follows: the run that asked for them
  // finds them made even when the image cannot be written.
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ignored;  // a failure shows up when the file is opened
    std::filesystem::create_directories(parent, ignored);
  }
  // width * 4 * height must neither overflow nor exceed the pixels given.
  const std::uint64_t w = image.width > 0 ? static_cast<std::uint64_t>(image.width) : 0;
  const std::uint64_t h = image.height > 0 ? static_cast<std::uint64_t>(image.height) : 0;
  // The width test comes before the product: with w * 4 below 2^32 and h below 2^31, w * 4 * h
  // fits in 64 bits. A 1000 x 640 image needs 2,560,000 bytes.
  if (w == 0 || h == 0 || w * 4 > UINT32_MAX || w * 4 * h > image.pixels.size()) {
    return std::unexpected("the captured image is empty or incomplete");
  }
  const std::string ext = lower_extension(path);
  // Encoding goes to memory first, so an unknown extension or a failed encoder leaves a file
  // already at `path` untouched.
  std::vector<std::uint8_t> encoded;
  const int width = image.width, height = image.height, stride = width * 4;
  const void* pixels = image.pixels.data();
  int ok = 0;
  if (ext == ".png") {
    ok = stbi_write_png_to_func(append_bytes, &encoded, width, height, 4, pixels, stride);
  } else if (ext == ".bmp") {
    ok = stbi_write_bmp_to_func(append_bytes, &encoded, width, height, 4, pixels);
  } else if (ext == ".tga") {
    ok = stbi_write_tga_to_func(append_bytes, &encoded, width, height, 4, pixels);
  } else if (ext == ".jpg" || ext == ".jpeg") {
    ok = stbi_write_jpg_to_func(append_bytes, &encoded, width, height, 4, pixels, 95);
  } else {
    return std::unexpected("unknown image format \"" + ext + "\" (use .png, .bmp, .tga or .jpg)");
  }
  if (!ok) return std::unexpected("the image could not be encoded");
  return write_file(path, encoded);
}

void save_screenshot(const std::string& path, const RgbaImage& image) {
  RgbaImage straight = image;
  straighten_alpha(straight.pixels);
  if (auto written = write_image(path, straight); !written) {
    std::fprintf(stderr, "Could not save the screenshot %s: %s\n", path.c_str(), written.error().c_str());
  }
  // _Exit does not flush the C streams, so all of them are flushed by hand first.
  std::fflush(nullptr);
  // The process ends here, as it does after a screenshot whatever else runs;
  // no destructor or worker gets a chance to hold it up.
  std::_Exit(0);
}

void start_screenshot_watchdog(int seconds) {
  try {
    std::thread([seconds] {
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      std::fprintf(stderr, "Screenshot not taken within %d s\n", seconds);
      std::fflush(nullptr);
      std::_Exit(kExitScreenshotWatchdog);
    }).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "Error: cannot start the screenshot watchdog: %s\n", e.what());
    std::exit(1);
  }
}

void ScreenshotStep::on_frame(GuiFrame& frame) {
  ++frames_drawn_;
  // Without input the loop draws only when asked, so each frame asks for the next and the count
  // keeps rising.
  frame.request_repaint();
  if (frames_drawn_ >= kScreenshotFrame && !requested_) {
    requested_ = true;
    // The callback runs in a later frame and owns its copy of the path, so it does not depend on
    // this object.
    std::string path = path_;
    frame.request_screenshot([path](const RgbaImage& image) { save_screenshot(path, image); });
  }
  // Frame 1200 still passes; frame 1201 ends the process.
  if (frames_drawn_ > kScreenshotGiveUpFrames) {
    std::fprintf(stderr, "Screenshot not taken within %d frames\n", kScreenshotGiveUpFrames);
    std::fflush(nullptr);
    std::_Exit(kExitScreenshotNotTaken);
  }
}

}  // namespace nv
