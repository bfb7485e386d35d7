// The real program: version queries without a display, and screenshot runs of
// the real window under xvfb-run.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "core/base/version.h"
#include "core/settings/settings_file.h"
#include "ui/shell/app_icon.h"
#include "ui/shell/image_checks.h"
#include "ui/shell/process.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary home and config folder with saved settings, then runs the program as
// a child process and hands back its exit code, output and error text. GoogleTest builds a new
// fixture for each test, so no test sees the files of another.
class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("NVFIND_BINARY");
    // A fatal failure in SetUp also skips the test body, and it returns before a std::string is
    // built from a null pointer, which is undefined.
    ASSERT_NE(binary, nullptr) << "NVFIND_BINARY is not set (run the tests through ctest)";
    binary_ = binary;
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "config");
    // Nothing to index: a window run must not walk the machine's drives.
    Settings quiet = default_settings();
    quiet.all_fixed_drives = false;
    quiet.preset_notice_pending = false;
    // The file lies under the folder that env() passes as XDG_CONFIG_HOME, which is how the child
    // gets to these settings.
    ASSERT_TRUE(save_settings_to((dir_ / "config/NelvoFind/NelvoFind.ini").string(), quiet));
  }

  std::map<std::string, std::string> env() const {
    return {{"HOME", (dir_ / "home").string()}, {"XDG_CONFIG_HOME", (dir_ / "config").string()}};
  }

  // Values in extra replace those of env() under the same name. The program path goes in front of
  // args, as argv[0].
  test::ProcessResult run(std::vector<std::string> args, std::map<std::string, std::string> extra = {}) {
    args.insert(args.begin(), binary_);
    auto e = env();
    for (auto& [k, v] : extra) e[k] = v;
    return test::run_process(args, e, dir_.string());
  }

  // Runs the program under xvfb-run; a server that failed to start (two runs
  // raced for one display number) is tried again.
  test::ProcessResult run_on_display(std::vector<std::string> args) {
    args.insert(args.begin(), binary_);
    // Inserted after the program path so that it ends up before it: xvfb-run, its options, the
    // program, its arguments. The text after -s is passed on to Xvfb as its options and has to
    // stay one element.
    args.insert(args.begin(), {"xvfb-run", "-a", "-s", "-screen 0 1280x800x24 -noreset"});
    test::ProcessResult r;
    for (int attempt = 0; attempt < 5; ++attempt) {
      r = test::run_process(args, env(), dir_.string());
      if (r.err.find("Xvfb failed to start") == std::string::npos) break;
      // The wait grows by 0.2 s with each attempt. The process id adds 0 to 96 ms, so two test
      // processes that collided are unlikely to retry in step: with id 1000 the third wait is 600
      // + 30 = 630 ms.
      usleep(200000 * (attempt + 1) + static_cast<useconds_t>(getpid() % 97) * 1000);
    }
    return r;
  }

  // A file that cannot be opened gives no bytes and no exception, so a missing image reaches
  // decode_image as an empty buffer.
  std::optional<RgbaImage> load(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return decode_image(bytes);
  }

  static std::array<int, 3> pixel(const RgbaImage& image, int x, int y) {
    // Rows follow each other with four bytes a pixel: in an image 1000 wide, (2, 2) starts at (2 *
    // 1000 + 2) * 4 = 8008. Nothing checks the range, so x and y must lie inside the image. The
    // fourth byte is left out.
    const std::uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
  }

  std::string binary_;
  nv::testing::TempDir temp_{"nvfind-run"};
  // Initialised from temp_, so it must stay declared after it.
  fs::path dir_ = temp_.path();
};

TEST_F(WindowRun, VersionQueriesNeedNoDisplay) {
  const std::map<std::string, std::string> no_display = {{"DISPLAY", "\x01unset"}, {"WAYLAND_DISPLAY", "\x01unset"}};
  for (const char* opt : {"--version", "-V"}) {
    auto r = run({opt}, no_display);
    EXPECT_EQ(r.exit_code, 0) << opt;
    EXPECT_EQ(r.out, std::string(kDisplayName) + " " + kVersionText + "\n") << opt;
  }
  auto r = run({"--machine-version"}, no_display);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "1.0.5\n");
  // The readable text wins over the machine form although -V comes second.
  EXPECT_EQ(run({"--machine-version", "-V"}, no_display).out, "Nelvo Find 1.0.0 r5\n");
}

TEST_F(WindowRun, BenchmarkIsTestedBeforeTheVersionQuery) {
  auto r = run({"--version", "--bench-scan"}, {{"DISPLAY", "\x01unset"}});
  // The benchmark answers: "--bench-scan" as the last argument has no folder.
  EXPECT_EQ(r.out.find("Nelvo Find 1.0.0"), std::string::npos) << r.out;
  EXPECT_EQ(r.exit_code, 2);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(r.err.rfind("bench: ", 0), 0u) << r.err;
}

TEST_F(WindowRun, NoDisplayIsAnErrorWithCodeOne) {
  auto r = run({}, {{"DISPLAY", "\x01unset"}, {"WAYLAND_DISPLAY", "\x01unset"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
}

struct ShotCase {
  std::vector<std::string> args;
  int width;
  std::array<int, 3> corner;  // the main window fill at the top left
};

TEST_F(WindowRun, ScreenshotsOfTheWindow) {
  // The widths also pin the limits: 5000 comes out as 2400, 100 as 420, and no --width gives 1000.
  const ShotCase cases[] = {
      {{}, 1000, {255, 255, 255}},
      {{"--dark"}, 1000, {30, 30, 30}},
      {{"--lang", "ar"}, 1000, {255, 255, 255}},
      {{"--lang", "ar", "--dark", "--width", "700"}, 700, {30, 30, 30}},
      {{"--light", "--dark", "--width", "5000"}, 2400, {30, 30, 30}},
      {{"--width", "100", "--light"}, 420, {255, 255, 255}},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    // Each case writes a file of its own, so an image left by an earlier case cannot pass for the
    // result of a later one.
    const fs::path out = dir_ / ("shot" + std::to_string(n++) + ".png");
    std::vector<std::string> args = {"--screenshot", out.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run_on_display(args);
    ASSERT_EQ(r.exit_code, 0) << label << "\n" << r.err;
    auto image = load(out);
    ASSERT_TRUE(image) << label << ": no image written\n" << r.err;
    EXPECT_EQ(image->width, c.width) << label;
    EXPECT_EQ(image->height, 640) << label;
    // A window filled with one flat colour would pass the size and corner checks; the number of
    // colours shows that content was drawn.
    EXPECT_GT(test::distinct_colours(*image), 50u) << label << ": the image is blank";
    EXPECT_EQ(pixel(*image, 2, 2), c.corner) << label;
  }
}

TEST_F(WindowRun, ScreenshotWithASecondNativeWindowOpen) {
  const fs::path out = dir_ / "two.png";
  auto r = run_on_display({"--screenshot", out.string(), "--show", "native-window"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The main window's picture could be right even if the second window never opened, so the error
  // text is checked too.
  EXPECT_EQ(r.err.find("Could not open a second window"), std::string::npos) << r.err;
  auto image = load(out);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 1000);
  EXPECT_GT(test::distinct_colours(*image), 50u);
}

TEST_F(WindowRun, ScreenshotCreatesMissingFoldersAndReportsUnwritablePaths) {
  const fs::path nested = dir_ / "a" / "b" / "shot.bmp";
  auto r = run_on_display({"--screenshot", nested.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(nested));

  const fs::path unknown = dir_ / "shot.unknown";
  r = run_on_display({"--screenshot", unknown.string()});
  // The exit code stays 0 for an unknown extension; only the absent file and the message on stderr
  // tell that nothing was saved.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(fs::exists(unknown));
  EXPECT_NE(r.err.find("unknown image format"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace nv
