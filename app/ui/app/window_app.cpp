/*
 * Connects the run loop to the application object: each update wraps the loop's frame in a
 * short-lived FrameHost and passes it to the free update function.
 */
#include "ui/app/window_app.h"

#include <ctime>
#include <string>

#include <imgui.h>

#include "core/actions/file_chooser.h"
#include "ui/app/build_app.h"
#include "ui/app/frame_update.h"
#include "ui/indexing/exit_save.h"
#include "ui/shell/screenshot.h"
#include "ui/state/main_app.h"

namespace nv {

// The steady clock is read once, so every step of a frame sees the same instant.
FrameHost::FrameHost(GuiFrame& frame) : frame_(frame), now_(AppClock::now()) {}

std::int64_t FrameHost::unix_now() const {
  const std::time_t t = std::time(nullptr);
  // std::time reports failure as -1, which becomes 0 here.
  return t < 0 ? 0 : static_cast<std::int64_t>(t);
}

// A string_view need not end in a null character, so a terminated copy is passed.
void FrameHost::set_clipboard_text(std::string_view text) { ImGui::SetClipboardText(std::string(text).c_str()); }

void FrameHost::screenshot_frame(ScreenshotStep& step) { step.on_frame(frame_); }

MainWindowApp::MainWindowApp(std::unique_ptr<MainApp> app) : app_(std::move(app)) {}

// Defined here because the header only declares MainApp, and unique_ptr needs the full type to
// delete it.
MainWindowApp::~MainWindowApp() = default;

void MainWindowApp::update(GuiFrame& frame) {
  FrameHost host(frame);
  nv::update(*app_, host);
}

void MainWindowApp::on_exit() { nv::on_exit(*app_); }

std::unique_ptr<GuiApp> create_main_window_app(const AppCreator& creator, CreationContext& creation) {
  RepaintHandle repaint = creation.repaint;
  AppToolkit toolkit{creation.context, [repaint] { repaint.request_repaint(); }, AppClock::now()};
  std::unique_ptr<MainApp> app = create_app(creator, toolkit);
  if (app && creation.x11_window != 0) app->file_ops.parent_window = x11_parent_window(creation.x11_window);
  return std::make_unique<MainWindowApp>(std::move(app));
}

}  // namespace nv
