#include "ui/shell/x11_parent.h"

#include <GLFW/glfw3.h>

// GLFW's X11 accessor (built into Debian's libglfw3, which is X11 only). It is
// declared here rather than through the native header, which pulls in Xlib,
// XRandR and their macros for one function.
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

namespace nv {

unsigned long x11_window_id(GLFWwindow* window) { return window == nullptr ? 0 : glfwGetX11Window(window); }

}  // namespace nv
