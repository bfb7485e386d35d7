// The run loop and further native windows under a private X server: a second
// window opens, draws with the shared fonts and closes while the main window
// keeps drawing.
#include "ui/shell/native_window.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include "ui/shell/image_checks.h"
#include "ui/shell/pin_libraries.h"
#include "ui/shell/xvfb_display.h"
#include "ui/shell/fonts.h"
#include "ui/shell/run_loop.h"

namespace nv {
namespace {

// Owned by the test and filled through a reference, so it can still be read after the application
// is gone.
struct Observations {
  int frames = 0;
  int second_frames = 0;
  // Starts true and is only ever cleared, so a single bad frame is enough to fail.
  bool context_restored = true;
  RgbaImage main_with_second;
  RgbaImage main_after_close;
  RgbaImage second_image;
  bool exited = false;
};

// Runs a script keyed to the frame number: the second window opens in frame 3 and closes in frame
// 20, captures are asked for in frames 10, 12 and 25, and the loop is told to close in frame 30.
// Each update draws the main window first and then a whole frame of the second one inside it.
class TwoWindowApp : public GuiApp {
 public:
  TwoWindowApp(CreationContext& creation, Observations& seen) : seen_(seen) {
    load_ui_fonts(creation.context, /*dark=*/false);
  }

  void update(GuiFrame& frame) override {
    ++seen_.frames;
    // Nothing else asks for frames here, so without this the loop would go to sleep and the script
    // would stall.
    frame.request_repaint();
    if (seen_.frames == 1) test::pin_loaded_libraries();
    begin_fill_window("##main");
    ImGui::TextUnformatted("Main window");
    ImGui::End();

    if (seen_.frames == 3) {
      auto opened = NativeWindow::open({.title = "Second", .width = 320, .height = 200});
      // A failed assertion returns from update only; the loop goes on without a second window, and
      // the frame count checked at the end fails too.
      ASSERT_TRUE(opened) << opened.error();
      second_ = std::move(*opened);
    }
    if (second_) {
      const bool capture = seen_.frames == 12;
      WindowSurface& surface = second_->surface();
      surface.begin_frame();
      begin_fill_window("##second");
      ImGui::TextUnformatted("Second window: Ä é ß");
      ImGui::End();
      // A null image pointer means that no capture is wanted; only frame 12 passes a target.
      surface.end_frame(/*present=*/true, capture ? &seen_.second_image : nullptr);
      ++seen_.second_frames;
      // The main frame is still open at this point, so its context has to be current again.
      if (ImGui::GetCurrentContext() != frame.context()) seen_.context_restored = false;
    }
    if (seen_.frames == 10) {
      frame.request_screenshot([this](const RgbaImage& image) { seen_.main_with_second = image; });
    }
    // Comes after the drawing above, so frame 20 still counts: 20 - 3 + 1 = 18.
    if (seen_.frames == 20) second_.reset();
    if (seen_.frames == 25) {
      frame.request_screenshot([this](const RgbaImage& image) { seen_.main_after_close = image; });
    }
    if (seen_.frames == 30) frame.close();
  }

  void on_exit() override { seen_.exited = true; }

 private:
  Observations& seen_;
  std::unique_ptr<NativeWindow> second_;
};

TEST(NativeWindow, OpensAndClosesWhileTheMainWindowRuns) {
  test::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb could not be started";
  Observations seen;
  WindowOptions options;
  options.title = "Main";
  options.width = 480;
  options.height = 300;
  auto outcome = run_native("test", options, [&](CreationContext& creation) {
    return std::make_unique<TwoWindowApp>(creation, seen);
  });
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(seen.frames, 30);
  EXPECT_EQ(seen.second_frames, 18);  // frames 3 to 20
  EXPECT_TRUE(seen.context_restored);
  EXPECT_TRUE(seen.exited);

  EXPECT_EQ(seen.main_with_second.width, 480);
  EXPECT_EQ(seen.main_with_second.height, 300);
  // A plain fill has one colour, while text with smoothed edges adds several shades.
  EXPECT_GT(test::distinct_colours(seen.main_with_second), 2u) << "main window blank while the second was open";
  EXPECT_GT(test::distinct_colours(seen.main_after_close), 2u) << "main window blank after the second closed";
  EXPECT_EQ(seen.second_image.width, 320);
  EXPECT_EQ(seen.second_image.height, 200);
  EXPECT_GT(test::distinct_colours(seen.second_image), 2u) << "second window drew no text";
}

TEST(NativeWindow, RunLoopReportsAMissingDisplay) {
  setenv("DISPLAY", ":32767", 1);
  // With this variable left set, a Wayland session could stand in for the missing X display.
  unsetenv("WAYLAND_DISPLAY");
  bool created = false;
  auto outcome = run_native("test", WindowOptions{}, [&](CreationContext&) -> std::unique_ptr<GuiApp> {
    created = true;
    return nullptr;
  });
  EXPECT_FALSE(outcome);
  // The display failure must come before the application is created, so the null returned by the
  // factory is never used.
  EXPECT_FALSE(created);
}

}  // namespace
}  // namespace nv
