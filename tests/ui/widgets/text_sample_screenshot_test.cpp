// The text layer in the real window under Xvfb: the sample page of
// --show text-sample is drawn right to left in Arabic and left to right in
// English.

#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "core/settings/settings_file.h"
#include "ui/shell/process.h"
#include "ui/shell/xvfb_display.h"
#include "ui/shell/app_icon.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

struct Ink {
  int left = 0, right = 0;  // pixels unlike the background in the left and right third
};

// Where the first lines of the page (heading and two labels) put their ink.
Ink first_lines_ink(const RgbaImage& image) {
  auto px = [&](int x, int y) { return &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4]; };
  const std::uint8_t* bg = px(40, 400);  // empty part of the sample window
  auto inked = [&](int x, int y) {
    const std::uint8_t* p = px(x, y);
    return std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 90;
  };
  Ink ink;
  const int third = image.width / 3;
  for (int y = 95; y < 150; ++y) {
    for (int x = 30; x < third; ++x) ink.left += inked(x, y);
    for (int x = 2 * third; x < image.width - 30; ++x) ink.right += inked(x, y);
  }
  return ink;
}

class TextSampleShot : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("NVFIND_BINARY");
    ASSERT_NE(binary, nullptr) << "NVFIND_BINARY is not set (run the tests through ctest)";
    binary_ = binary;
    // Nothing to index: a window run must not walk the machine's drives.
    Settings quiet = default_settings();
    quiet.all_fixed_drives = false;
    quiet.preset_notice_pending = false;
    ASSERT_TRUE(save_settings_to((dir_ / "config/NelvoFind/NelvoFind.ini").string(), quiet));
  }

  std::optional<RgbaImage> shot(const std::string& lang) {
    const std::string path = (dir_ / (lang + ".png")).string();
    auto r = test::run_process({binary_, "--lang", lang, "--show", "text-sample", "--screenshot", path},
                               {{"HOME", dir_.string()},
                                {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                                {"NV_NO_SPLASH", "1"},
                                {"LC_ALL", "\x01unset"},
                                {"LANG", "C"}},
                               dir_.string());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto bytes = test::slurp(path);
    return decode_image(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  }

  std::string binary_;
  nv::testing::TempDir temp_{"nvfind-text"};
  fs::path dir_ = temp_.path();
};

TEST_F(TextSampleShot, ArabicPageRunsFromTheRightEnglishFromTheLeft) {
  test::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb could not start";
  auto ar = shot("ar");
  ASSERT_TRUE(ar.has_value());
  Ink a = first_lines_ink(*ar);
  EXPECT_GT(a.right, 200);
  EXPECT_EQ(a.left, 0);

  auto en = shot("en");
  ASSERT_TRUE(en.has_value());
  Ink e = first_lines_ink(*en);
  EXPECT_GT(e.left, 200);
  EXPECT_EQ(e.right, 0);
}

}  // namespace
}  // namespace nv
