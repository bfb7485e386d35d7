#pragma once
// Sample states that --show opens for screenshots of parts that have no place
// of their own in the window yet: "text-sample" (the text layer's sample page),
// "native-window" (a second native window with the shared fonts and theme),
// "splash" (the start card held at full opacity) and "message-information",
// "-warning", "-error", "-question", "-success", "-app-badge" (the
// "Exclude source root?" box with that icon).
//
// GUI thread only.

#include <memory>
#include <optional>
#include <string>

#include "kit/dialogs/message_box.h"
#include "kit/splash/splash_screen.h"
#include "ui/dialogs/servers/server_form_sample.h"
#include "ui/shell/native_window.h"

namespace nv {

struct WindowState;

struct ScreenSamples {
  std::string show;
  std::optional<kit::SplashScreen> splash;
  std::optional<kit::MessageBox> box;
  std::unique_ptr<NativeWindow> second_window;
  bool second_window_wanted = false;
  std::unique_ptr<ServerFormSample> server_form;  // "server-form", "server-form-key-changed"
};

// The samples a --show value asks for; none when it names no sample.
std::unique_ptr<ScreenSamples> make_screen_samples(const WindowState& window, const std::string& show);

// Draws the samples over the frame (after every other window).
void draw_screen_samples(ScreenSamples& samples);

}  // namespace nv
