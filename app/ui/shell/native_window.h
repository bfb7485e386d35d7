#pragma once
// A further native window (Preferences, setup, Advanced Search, preview ...):
// its own GLFW window with its own ImGui context, sharing the main window's font
// atlas and following its theme.
//
// Usage, from the main window's update (GUI thread):
//
//   if (!prefs_window) prefs_window = NativeWindow::open({.title = ..., .width = 640, .height = 480}).value_or(nullptr);
//   if (prefs_window) {
//     prefs_window->frame([&] { draw_preferences(); });     // ImGui calls go to that window
//     if (prefs_window->close_requested()) prefs_window.reset();  // closes it
//   }
//
// The window is drawn whenever the main window draws (input to either wakes the
// loop), so its owner simply calls frame() in every update while it is open.
// frame() may be called inside the main window's frame; the main window's ImGui
// and GL contexts are current again when it returns.
//
// Ownership: the owner holds the unique_ptr; destroying it closes the window.
// Close every native window before the main window's run loop ends.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ui/shell/window_surface.h"

namespace nv {

struct NativeWindowOptions {
  std::string title;
  int width = 640;
  int height = 480;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
};

class NativeWindow {
 public:
  // Opens and shows the window. Errors carry the window system's description.
  static std::expected<std::unique_ptr<NativeWindow>, std::string> open(const NativeWindowOptions& options);
  ~NativeWindow();

  // Draws one frame of this window. `body` runs with this window's ImGui context
  // current, inside a borderless ImGui window that fills the native window
  // (named "##native-root").
  void frame(const std::function<void()>& body);
  // The same without the filling ImGui window: `body` creates its own windows.
  void raw_frame(const std::function<void()>& body);

  // The window system asked to close it (its close button).
  bool close_requested() const { return surface_->close_requested(); }
  void clear_close_request() { surface_->clear_close_request(); }
  void set_title(std::string_view title) { surface_->set_title(title); }
  ImGuiContext* context() const { return surface_->imgui(); }
  WindowSurface& surface() { return *surface_; }

 private:
  explicit NativeWindow(std::unique_ptr<WindowSurface> surface) : surface_(std::move(surface)) {}
  std::unique_ptr<WindowSurface> surface_;
};

// Begins an ImGui window that fills the current ImGui viewport without title,
// border or padding changes (for a window's main content). End with ImGui::End().
void begin_fill_window(const char* id);

}  // namespace nv
