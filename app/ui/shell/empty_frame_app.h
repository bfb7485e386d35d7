#pragma once
// The window's application until the full application object takes its place:
// it applies the command line's language and theme, loads the fonts and the
// icon, draws the theme's empty frame (the panel bands of the main window and
// the logo in the middle) and runs the screenshot mode.
//
// --show native-window opens a second native window beside the main one, to
// look at the shared fonts and theme in a further window. --show splash holds
// the splash card at full opacity; --show message-information (-warning,
// -error, -question, -success, -app-badge) shows the "Exclude source root?"
// message box with that icon.

#include <memory>
#include <optional>

#include "kit/dialogs/message_box.h"
#include "kit/splash/splash_screen.h"
#include "ui/shell/app_creator.h"
#include "ui/shell/native_window.h"
#include "ui/shell/run_loop.h"
#include "ui/shell/screenshot.h"

namespace nv {

class EmptyFrameApp : public GuiApp {
 public:
  EmptyFrameApp(const AppCreator& creator, CreationContext& creation);
  void update(GuiFrame& frame) override;
  void on_exit() override;

 private:
  void draw_frame_bands();
  void draw_second_window();
  void make_kit_samples();

  AppCreator creator_;
  bool dark_ = false;
  std::optional<Texture> icon_texture_;
  std::optional<ScreenshotStep> screenshot_;
  // Kit samples for screenshots: --show splash, --show message-<icon>.
  std::optional<kit::SplashScreen> sample_splash_;
  std::optional<kit::MessageBox> sample_box_;
  std::unique_ptr<NativeWindow> second_window_;
  bool second_window_wanted_ = false;
  std::string sent_title_;
};

// The creation callback's body for this application.
std::unique_ptr<GuiApp> create_empty_frame_app(const AppCreator& creator, CreationContext& creation);

}  // namespace nv
