#pragma once
// The application object in the run loop: the GuiApp that the main window
// drives, and the AppHost of one frame over the loop's GuiFrame (the steady
// clock, the wall clock, the loop's repaint requests, the toolkit's clipboard,
// the window title, the close request and the screenshot capture).
//
// GUI thread only.

#include <memory>

#include "ui/shell/app_creator.h"
#include "ui/shell/run_loop.h"
#include "ui/state/app_host.h"

namespace nv {

struct MainApp;

class FrameHost : public AppHost {
 public:
  explicit FrameHost(GuiFrame& frame);
  Instant now() const override { return now_; }
  std::int64_t unix_now() const override;
  void request_repaint() override { frame_.request_repaint(); }
  void request_repaint_after(std::chrono::nanoseconds delay) override { frame_.request_repaint_after(delay); }
  void set_clipboard_text(std::string_view text) override;
  void set_title(std::string_view title) override { frame_.set_title(title); }
  bool close_requested() const override { return frame_.close_requested(); }
  void request_close() override { frame_.request_close(); }
  void screenshot_frame(ScreenshotStep& step) override;

 private:
  GuiFrame& frame_;
  Instant now_;
};

class MainWindowApp : public GuiApp {
 public:
  explicit MainWindowApp(std::unique_ptr<MainApp> app);
  ~MainWindowApp() override;
  void update(GuiFrame& frame) override;
  void on_exit() override;

 private:
  std::unique_ptr<MainApp> app_;
};

// The creation callback's body: create_app over the run loop's creation context.
std::unique_ptr<GuiApp> create_main_window_app(const AppCreator& creator, CreationContext& creation);

}  // namespace nv
