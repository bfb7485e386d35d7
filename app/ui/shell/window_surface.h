#pragma once
// One GLFW window with its own OpenGL context and its own ImGui context, drawing
// with the font atlas that every window shares. The main window and every
// further native window are each one of these.
//
// Ownership and threads: GUI thread only. A surface owns its GLFW window, its GL
// objects and its ImGui context; its destructor deletes them with its own GL
// context current and then restores whatever was current before.
//
// Frames may nest: a native window can draw its whole frame while the main
// window's frame is being built. begin_frame() saves the current GL and ImGui
// contexts and end_frame() restores them.
//
// Input: GLFW callbacks are installed here (not by the ImGui backend), make the
// window's ImGui context current and forward to the backend. A key pressed and
// released before the next frame would never be seen by ImGui 1.86, so such a
// release is held back until that frame has been drawn.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shell/key_release_hold.h"

struct GLFWwindow;
struct ImGuiContext;

namespace nv {

// An RGBA image, 8 bits per channel, rows top to bottom.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

struct SurfaceOptions {
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;   // 0: no limit
  int min_height = 0;
  bool resizable = true;
  std::string app_id;          // X11 class and instance name; empty: GLFW's default
  const RgbaImage* icon = nullptr;
  bool vsync = true;
};

class WindowSurface {
 public:
  // Creates the window, shows it and sets up ImGui for it. Errors carry GLFW's
  // description. GLFW must be initialised.
  static std::expected<std::unique_ptr<WindowSurface>, std::string> create(const SurfaceOptions& options);
  ~WindowSurface();
  WindowSurface(const WindowSurface&) = delete;
  WindowSurface& operator=(const WindowSurface&) = delete;

  // Makes this window's GL and ImGui contexts current and starts an ImGui frame.
  void begin_frame();
  // Ends the frame: renders it (unless `present` is false, when the frame is
  // dropped), reads the pixels into `capture` when given, shows it, and restores
  // the contexts that were current before begin_frame().
  void end_frame(bool present, RgbaImage* capture = nullptr);

  GLFWwindow* glfw() const { return window_; }
  ImGuiContext* imgui() const { return context_; }
  // The window system asked to close it (the close button, Alt+F4 ...).
  bool close_requested() const;
  void clear_close_request();
  // Asks to close it as the window system would: close_requested() holds from now on.
  void request_close();
  void set_title(std::string_view title);

  // Bumped by every input or window event of any surface; the run loop draws a
  // frame when it changed.
  static std::uint64_t event_serial();

 private:
  WindowSurface() = default;
  struct Callbacks;
  friend struct Callbacks;

  void flush_held_releases();

  GLFWwindow* window_ = nullptr;
  ImGuiContext* context_ = nullptr;
  std::uintptr_t font_texture_ = 0;
  unsigned font_generation_ = 0;
  bool font_texture_ready_ = false;
  bool in_frame_ = false;
  GLFWwindow* previous_window_ = nullptr;
  ImGuiContext* previous_context_ = nullptr;
  KeyReleaseHold key_hold_;
};

}  // namespace nv
