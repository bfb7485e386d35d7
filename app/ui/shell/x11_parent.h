#pragma once
// The main window's X11 id, for the desktop portal's parent window text, so
// a chooser opens over the window.

struct GLFWwindow;

namespace nv {

// 0 when the window has no X11 id (another platform, or no window).
unsigned long x11_window_id(GLFWwindow* window);

}  // namespace nv
