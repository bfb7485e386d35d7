/*
 * Covers the way of a captured image to disk: straightening its alpha, choosing a format by
 * extension, creating folders, and ending the process with a code. Saving, the watchdog and the
 * frame limit all end the process, so those cases run in child processes through EXPECT_EXIT, and
 * the parent then inspects the files left behind. The frame step is driven by hand, with no
 * window.
 */
#include "ui/shell/screenshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/unprivileged_case.h"

#include "ui/shell/app_icon.h"
#include "ui/shell/run_loop.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

using nv::testing::TempDir;

// Red grows with x, green with y, and blue alternates, so swapped channels or flipped rows change
// the pixels. The steps of 16 stay distinct up to 16 pixels a side, where the last is 15 * 16 =
// 240; beyond that they wrap. Alpha is opaque throughout.
RgbaImage checker(int w, int h) {
  RgbaImage image{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 4)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &image.pixels[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 16);
      p[1] = static_cast<std::uint8_t>(y * 16);
      p[2] = (x + y) % 2 ? 255 : 0;
      p[3] = 255;
    }
  }
  return image;
}

// Gives an empty vector when the file cannot be opened, which then fails to decode.
std::vector<unsigned char> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StraightenAlpha, Table) {
  struct Case {
    std::uint8_t in[4];
    std::uint8_t want[4];
  };
  // Each colour is multiplied by 255/alpha, has 0.5 added, is cut to a whole number and capped at
  // 255. In the last row 3 * 255/254 + 0.5 is about 3.51, so 3 stays 3.
  const Case cases[] = {
      {{10, 20, 30, 255}, {10, 20, 30, 255}},  // opaque: unchanged
      {{10, 20, 30, 0}, {10, 20, 30, 0}},      // transparent: unchanged
      {{64, 32, 0, 128}, {128, 64, 0, 128}},   // 64 * 255/128 + 0.5 = 128.0
      {{1, 1, 1, 1}, {255, 255, 255, 1}},
      {{200, 100, 50, 100}, {255, 255, 128, 100}},  // clamped at 255; 50 * 2.55 + 0.5 = 128
      {{3, 0, 2, 254}, {3, 0, 2, 254}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> px(c.in, c.in + 4);
    straighten_alpha(px);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(px[i], c.want[i]) << "channel " << i << " of alpha " << int(c.in[3]);
  }
}

TEST(WriteImage, EveryFormatByExtensionDecodesBack) {
  TempDir dir;
  const RgbaImage image = checker(16, 8);
  // The upper-case names show that the extension's case is ignored. Only the size is compared for
  // every format, because JPEG does not keep exact pixels.
  for (const char* name : {"a.png", "a.PNG", "b.bmp", "c.tga", "d.jpg", "e.JPEG"}) {
    fs::path p = fs::path(dir.path()) / name;
    auto written = write_image(p.string(), image);
    ASSERT_TRUE(written) << name << ": " << written.error();
    auto bytes = read_bytes(p);
    auto decoded = decode_image(bytes);
    ASSERT_TRUE(decoded) << name;
    EXPECT_EQ(decoded->width, 16) << name;
    EXPECT_EQ(decoded->height, 8) << name;
  }
  // PNG is lossless.
  auto png = decode_image(read_bytes(fs::path(dir.path()) / "a.png"));
  EXPECT_EQ(png->pixels, image.pixels);
}

TEST(WriteImage, CreatesMissingParentFolders) {
  TempDir dir;
  fs::path p = fs::path(dir.path()) / "one" / "two" / "shot.png";
  ASSERT_TRUE(write_image(p.string(), checker(4, 4)));
  EXPECT_TRUE(fs::is_regular_file(p));
  // An extension without a writer still gets its folders; the write fails.
  fs::path gif = fs::path(dir.path()) / "D" / "a" / "b" / "s.gif";
  // Folders are made before the format and the pixels are checked, so a failed write can leave
  // new, empty folders behind.
  auto unknown = write_image(gif.string(), checker(4, 4));
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("unknown image format"), std::string::npos) << unknown.error();
  EXPECT_TRUE(fs::is_directory(gif.parent_path()));
  EXPECT_FALSE(fs::exists(gif));
  fs::path empty = fs::path(dir.path()) / "E" / "shot.png";
  EXPECT_FALSE(write_image(empty.string(), RgbaImage{}));
  EXPECT_TRUE(fs::is_directory(empty.parent_path()));
}

TEST(WriteImage, FailuresSayWhy) {
  TempDir dir;
  auto unknown = write_image((fs::path(dir.path()) / "shot.xyz").string(), checker(4, 4));
  ASSERT_FALSE(unknown);
  EXPECT_NE(unknown.error().find("unknown image format"), std::string::npos) << unknown.error();
  EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "shot.xyz"));

  // A name without an extension fails as well; there is no default format.
  auto none = write_image((fs::path(dir.path()) / "noext").string(), checker(4, 4));
  EXPECT_FALSE(none);

  std::ofstream(fs::path(dir.path()) / "file.txt") << "x";
  // The parent is a regular file, so no folder can be made there, and the system's own reason must
  // reach the error text.
  auto under_file = write_image((fs::path(dir.path()) / "file.txt" / "shot.png").string(), checker(4, 4));
  ASSERT_FALSE(under_file);
  EXPECT_NE(under_file.error().find("Not a directory"), std::string::npos) << under_file.error();

  RgbaImage short_pixels = checker(4, 4);
  // A 4 by 4 image needs 64 bytes and only 10 remain, so an encoder trusting the dimensions would
  // read past the end.
  short_pixels.pixels.resize(10);
  EXPECT_FALSE(write_image((fs::path(dir.path()) / "short.png").string(), short_pixels));
  EXPECT_FALSE(write_image((fs::path(dir.path()) / "empty.png").string(), RgbaImage{}));
}

TEST(WriteImage, ReadOnlyFolderIsReported) {
  // Root writes into read-only folders: the case runs as another user, in a
  // process of its own.
  EXPECT_EQ(testing::run_unprivileged_case("ImageIntoAReadOnlyFolderIsReported", "-"), testing::kCasePassed);
}

TEST(Unprivileged, ImageIntoAReadOnlyFolderIsReported) {
  // In the ordinary run there is no case folder and the body is skipped; the case above starts it
  // by name.
  if (testing::unprivileged_case_dir() == nullptr) GTEST_SKIP() << "runs in a process of its own";
  {
    TempDir dir;
    // The owner may still list and enter the folder but not create files in it.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    auto written = write_image((fs::path(dir.path()) / "shot.png").string(), checker(4, 4));
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("Permission denied"), std::string::npos) << written.error();
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "shot.png"));
  }
  // A failed ASSERT returns before this call, so the process cannot finish as passed. The inner
  // scope has already removed the temporary folder.
  testing::finish_unprivileged_case();
}

TEST(SaveScreenshot, WritesAndEndsWithCodeZero) {
  TempDir dir;
  const std::string path = (fs::path(dir.path()) / "sub" / "out.png").string();
  EXPECT_EXIT(save_screenshot(path, checker(8, 8)), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::is_regular_file(path));
}

TEST(SaveScreenshot, UnwritableImageIsReportedAndStillEndsWithZero) {
  TempDir dir;
  const std::string path = (fs::path(dir.path()) / "out.nope").string();
  // The exit code is zero here too, so only the message on standard error, matched by this
  // pattern, tells failure from success.
  EXPECT_EXIT(save_screenshot(path, checker(8, 8)), ::testing::ExitedWithCode(0),
              "Could not save the screenshot .*out.nope: unknown image format");
  EXPECT_FALSE(fs::exists(path));
}

TEST(ScreenshotWatchdog, EndsTheProcessWithCodeThree) {
  // The sleep keeps the child alive for the watchdog to end. If it never fired, the statement
  // would run to its end without exiting and the case would fail.
  EXPECT_EXIT(
      {
        start_screenshot_watchdog(1);
        sleep(30);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(ScreenshotStep, AsksAt120FramesAndGivesUpAfter1200) {
  ScreenshotStep step("unused.png");
  GuiFrame frame;  // a frame outside the run loop: requests go nowhere
  // These 119 calls stop one short of the limit, so the next call is the one that asks for the
  // image.
  for (int i = 0; i < 119; ++i) step.on_frame(frame);
  EXPECT_FALSE(step.requested());
  step.on_frame(frame);
  EXPECT_TRUE(step.requested());
  EXPECT_EQ(step.frames_drawn(), 120);
  // The step enters the child with 120 frames counted; 1080 more calls bring it to 1200 without
  // giving up, and the next one must exit with code 2. Code 9 would mean a wrong count, and code 8
  // that the extra call returned.
  EXPECT_EXIT(
      {
        for (int i = 120; i < 1200; ++i) step.on_frame(frame);
        if (step.frames_drawn() != 1200) std::_Exit(9);
        step.on_frame(frame);
        std::_Exit(8);
      },
      ::testing::ExitedWithCode(2), "not taken within 1200 frames");
}

}  // namespace
}  // namespace nv
