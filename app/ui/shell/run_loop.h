#pragma once
// The native run loop of the main window: one GLFW window drawn with Dear ImGui,
// redrawn when input arrives or a frame is asked for, and an application object
// that updates its state and draws every frame.
//
// Threads: run_native runs on the process's first thread, which becomes the GUI
// thread; the application is created, updated and destroyed there. Only
// RepaintHandle may be used from other threads.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shell/repaint.h"
#include "ui/shell/window_surface.h"

struct ImGuiContext;
struct GLFWwindow;

namespace nv {

// The main window's options. Sizes are in window-system pixels.
struct WindowOptions {
  std::string title;
  std::string app_id;  // groups the window with its desktop entry (X11 class)
  float width = 1000.0f;
  float height = 640.0f;
  float min_width = 0.0f;
  float min_height = 0.0f;
  std::optional<RgbaImage> icon;
};

// Called with the captured image of the main window (straight from the frame
// buffer: premultiplied RGBA, rows top to bottom).
using ScreenshotCallback = std::function<void(const RgbaImage&)>;

// What an application may ask of the loop during one frame.
class GuiFrame {
 public:
  ImGuiContext* context() const { return context_; }
  // True in the frame in which the window system asked the main window to close.
  // The window closes after that frame; the close is never held back.
  bool close_requested() const { return close_requested_; }
  void request_repaint() const { repaint_.request_repaint(); }
  void request_repaint_after(std::chrono::nanoseconds delay) const { repaint_.request_repaint_after(delay); }
  void request_discard(std::string_view reason) const { repaint_.request_discard(reason); }
  const RepaintHandle& repaint_handle() const { return repaint_; }
  // Captures a following frame of the main window and calls `done` with it.
  void request_screenshot(ScreenshotCallback done);
  // Sets the main window's title.
  void set_title(std::string_view title);
  // Ends the run loop after this frame (as a close, without close_requested).
  void close() { close_called_ = true; }
  // Asks for the main window to close as if its close button were clicked:
  // the next frame sees close_requested(), the application handles it there
  // as any close, and the window closes after that frame.
  void request_close() const;

 private:
  friend struct RunLoop;
  ImGuiContext* context_ = nullptr;
  WindowSurface* surface_ = nullptr;
  RepaintHandle repaint_;
  bool close_requested_ = false;
  bool close_called_ = false;
  ScreenshotCallback* screenshot_ = nullptr;
};

// What the application is created with, before the first frame.
struct CreationContext {
  ImGuiContext* context = nullptr;
  RepaintHandle repaint;
  // The main window's X11 id (0: none), for choosers opened over it.
  unsigned long x11_window = 0;
};

// The application object the loop drives.
class GuiApp {
 public:
  virtual ~GuiApp() = default;
  // Once per frame, between ImGui::NewFrame and ImGui::Render of the main window.
  virtual void update(GuiFrame& frame) = 0;
  // Once, after the last frame, before the application is destroyed.
  virtual void on_exit() {}
};

using AppFactory = std::function<std::unique_ptr<GuiApp>(CreationContext&)>;

// Opens the main window, creates the application with `factory` and runs frames
// until the window closes. Returns when the window is gone; an error (no display,
// no OpenGL 3) is returned as its text before any application exists.
std::expected<void, std::string> run_native(std::string_view app_name, const WindowOptions& options,
                                            AppFactory factory);

// An RGBA texture in the OpenGL context current when it was made (the main
// window's during creation and update). Drop it while that window is open.
class Texture {
 public:
  static std::optional<Texture> create(const RgbaImage& image, bool linear_filter);
  Texture(Texture&& other) noexcept;
  Texture& operator=(Texture&& other) noexcept;
  ~Texture();
  void* id() const;  // an ImTextureID
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  Texture() = default;
  void release();
  GLFWwindow* owner_ = nullptr;  // whose GL context made it
  unsigned gl_name_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace nv
