// The run loop under a private X server: it sleeps until asked for a frame,
// wakes for requests from other threads and for delayed requests, and ends
// with on_exit before the application is destroyed.
#include "ui/shell/run_loop.h"

#include <imgui.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "ui/shell/fonts.h"
#include "ui/shell/native_window.h"
#include "ui/shell/pin_libraries.h"
#include "ui/shell/xvfb_display.h"

namespace nv {
namespace {

struct Log {
  int frames = 0;
  bool exited = false;
  bool destroyed_after_exit = false;
  std::thread worker;
};

class WakeApp : public GuiApp {
 public:
  WakeApp(CreationContext& creation, Log& log) : log_(log), repaint_(creation.repaint) {
    load_ui_fonts(creation.context, false);
  }
  ~WakeApp() override { log_.destroyed_after_exit = log_.exited; }

  void update(GuiFrame& frame) override {
    ++log_.frames;
    if (log_.frames == 1) test::pin_loaded_libraries();
    begin_fill_window("##wake");
    ImGui::Text("frame %d", log_.frames);
    ImGui::End();
    switch (log_.frames) {
      case 3:
        // Nothing asks for frames now: only the worker's request wakes the loop.
        log_.worker = std::thread([handle = repaint_] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          handle.request_repaint();
        });
        break;
      case 4:
        frame.request_repaint_after(std::chrono::milliseconds(50));
        break;
      case 5:
        frame.close();
        break;
      default:
        if (log_.frames < 3) frame.request_repaint();
    }
  }
  void on_exit() override { log_.exited = true; }

 private:
  Log& log_;
  RepaintHandle repaint_;
};

TEST(RunLoop, WakesForRequestsFromOtherThreadsAndForDelays) {
  test::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb could not be started";
  Log log;
  WindowOptions options;
  options.width = 320;
  options.height = 200;
  auto outcome = run_native("test", options, [&](CreationContext& creation) {
    return std::make_unique<WakeApp>(creation, log);
  });
  if (log.worker.joinable()) log.worker.join();
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(log.frames, 5);
  EXPECT_TRUE(log.exited);
  EXPECT_TRUE(log.destroyed_after_exit);
}

TEST(RunLoop, RepaintHandleOutlivesTheWindow) {
  test::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb could not be started";
  RepaintHandle kept;
  auto outcome = run_native("test", WindowOptions{}, [&](CreationContext& creation) {
    kept = creation.repaint;
    struct Closer : GuiApp {
      void update(GuiFrame& frame) override {
        static bool pinned = false;
        if (!pinned) test::pin_loaded_libraries(), pinned = true;
        frame.close();
      }
    };
    return std::make_unique<Closer>();
  });
  ASSERT_TRUE(outcome) << outcome.error();
  // The window system is gone; requests are ignored instead of touching it.
  kept.request_repaint();
  kept.request_repaint_after(std::chrono::milliseconds(1));
  kept.request_discard("after the end");
  SUCCEED();
}

}  // namespace
}  // namespace nv
