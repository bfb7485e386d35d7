/*
 * Opens GLFW windows, each with its own OpenGL and ImGui context, feeds their events to ImGui and
 * brackets the frames drawn in them. Callbacks make the window's ImGui context current, record
 * presses and characters and pass events on, except that a key release may be held back until a
 * frame has ended. begin_frame and end_frame go in pairs: the first saves the current contexts and
 * the second restores them, so frames of different windows can nest. The windows share one font
 * atlas but upload separate textures, and a single counter shows that something has happened.
 */
#include "ui/shell/window_surface.h"

#include <algorithm>
#include <cstring>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "kit/input/frame_input.h"
#include "ui/shell/dialog_chords.h"
#include "ui/shell/fonts.h"
#include "ui/shell/key_codes.h"
#include "ui/shell/x_clipboard.h"

namespace nv {
namespace {

// Shared by all the windows and not synchronised, so it belongs to the thread that handles the
// events. What matters is that it has changed, not its value.
std::uint64_t g_event_serial = 0;

// The GL versions tried in order: a 3.2 core context first (what Mesa and every
// current driver give), then a 3.0 context for old drivers.
struct GlChoice {
  int major, minor;
  bool core;
  // The version line given to ImGui's shaders; it has to suit the context beside it.
  const char* glsl;
};
constexpr GlChoice kGlChoices[] = {{3, 2, true, "#version 150"}, {3, 0, false, "#version 130"}};

// The window names its keys without GLFW's header (key_codes.h).
static_assert(keys::kA == GLFW_KEY_A && keys::kC == GLFW_KEY_C && keys::kF == GLFW_KEY_F && keys::kH == GLFW_KEY_H &&
              keys::kP == GLFW_KEY_P);
static_assert(keys::kEscape == GLFW_KEY_ESCAPE && keys::kEnter == GLFW_KEY_ENTER &&
              keys::kKeypadEnter == GLFW_KEY_KP_ENTER && keys::kF5 == GLFW_KEY_F5);
static_assert(keys::kRight == GLFW_KEY_RIGHT && keys::kLeft == GLFW_KEY_LEFT && keys::kDown == GLFW_KEY_DOWN &&
              keys::kUp == GLFW_KEY_UP);
static_assert(keys::kPageUp == GLFW_KEY_PAGE_UP && keys::kPageDown == GLFW_KEY_PAGE_DOWN &&
              keys::kHome == GLFW_KEY_HOME && keys::kEnd == GLFW_KEY_END);

}  // namespace

// Static functions that GLFW can call through plain pointers; being nested, they still reach the
// surface's private members. Each one advances the event counter, directly or through
// with_context.
struct WindowSurface::Callbacks {
  // Runs `forward` with the window's ImGui context current.
  template <class F>
  static void with_context(GLFWwindow* window, F&& forward) {
    auto* self = static_cast<WindowSurface*>(glfwGetWindowUserPointer(window));
    ++g_event_serial;
    // The event is counted even when it cannot be forwarded. The surface is missing once the
    // destructor has cleared the user pointer.
    if (self == nullptr || self->context_ == nullptr) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(self->context_);
    forward(self);
    ImGui::SetCurrentContext(previous);
  }

  static void key(GLFWwindow* w, int key, int scancode, int action, int mods) {
    with_context(w, [&](WindowSurface* self) {
      // Every press and repeat in the order it came: ImGui 1.86 sees only
      // whether a key is down when a frame starts.
      if (action == GLFW_PRESS || action == GLFW_REPEAT) {
        const kit::KeyMods km{(mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_SHIFT) != 0,
                              (mods & GLFW_MOD_ALT) != 0, (mods & GLFW_MOD_SUPER) != 0};
        kit::frame_input_of(self->context_).record_press(key, km, action == GLFW_REPEAT);
        // The dialog chords act whichever window has the focus.
        note_dialog_chord(key, km);
      }
      // A key pressed and released between two frames would look as if it had never been down. A
      // release held here skips ImGui for now, and flush_held_releases delivers it after a frame
      // has ended.
      if (action == GLFW_PRESS) self->key_hold_.pressed(key);
      if (action == GLFW_RELEASE && self->key_hold_.hold_release({key, scancode, mods})) return;
      ImGui_ImplGlfw_KeyCallback(w, key, scancode, action, mods);
    });
  }
  // Each character goes two ways: into the program's own record for the context and into ImGui's
  // input queue.
  static void character(GLFWwindow* w, unsigned int c) {
    with_context(w, [&](WindowSurface* self) {
      kit::frame_input_of(self->context_).record_char(static_cast<char32_t>(c));
      ImGui_ImplGlfw_CharCallback(w, c);
    });
  }
  static void mouse_button(GLFWwindow* w, int button, int action, int mods) {
    with_context(w, [&](WindowSurface*) { ImGui_ImplGlfw_MouseButtonCallback(w, button, action, mods); });
  }
  static void scroll(GLFWwindow* w, double x, double y) {
    with_context(w, [&](WindowSurface*) { ImGui_ImplGlfw_ScrollCallback(w, x, y); });
  }
  static void cursor_enter(GLFWwindow* w, int entered) {
    with_context(w, [&](WindowSurface*) { ImGui_ImplGlfw_CursorEnterCallback(w, entered); });
  }
  static void focus(GLFWwindow* w, int focused) {
    with_context(w, [&](WindowSurface*) { ImGui_ImplGlfw_WindowFocusCallback(w, focused); });
  }
  // Events ImGui reads by polling; they only need a new frame.
  static void cursor_pos(GLFWwindow*, double, double) { ++g_event_serial; }
  static void refresh(GLFWwindow*) { ++g_event_serial; }
  static void size(GLFWwindow*, int, int) { ++g_event_serial; }
  static void close(GLFWwindow*) { ++g_event_serial; }
};

std::uint64_t WindowSurface::event_serial() { return g_event_serial; }

// Leaves the caller's GL and ImGui contexts current again on success. A failure returns before
// either is changed, and the half-built surface is dropped with a null window_, which the
// destructor accepts.
std::expected<std::unique_ptr<WindowSurface>, std::string> WindowSurface::create(const SurfaceOptions& options) {
  std::unique_ptr<WindowSurface> self(new WindowSurface());
  GLFWwindow* previous_window = glfwGetCurrentContext();
  ImGuiContext* previous_context = ImGui::GetCurrentContext();

  const GlChoice* chosen = nullptr;
  for (const GlChoice& choice : kGlChoices) {
    // Hints persist between calls. Without the reset, the core profile asked for in the 3.2
    // attempt would carry over to 3.0, where GLFW refuses a profile.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, choice.major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, choice.minor);
    if (choice.core) {
      glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
      glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    }
    glfwWindowHint(GLFW_RESIZABLE, options.resizable ? GLFW_TRUE : GLFW_FALSE);
    if (!options.app_id.empty()) {
      glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
      glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());
    }
    // GLFW rejects a size of zero or less, so each side is at least 1.
    self->window_ = glfwCreateWindow(std::max(1, options.width), std::max(1, options.height),
                                     options.title.c_str(), nullptr, nullptr);
    if (self->window_ != nullptr) {
      chosen = &choice;
      break;
    }
  }
  if (self->window_ == nullptr) {
    const char* description = nullptr;
    glfwGetError(&description);
    return std::unexpected(std::string("cannot open a window: ") +
                           (description ? description : "no OpenGL 3 context"));
  }
  // The callbacks find their surface through this pointer. The surface lives on the heap, so its
  // address stays the same when the unique_ptr is returned.
  glfwSetWindowUserPointer(self->window_, self.get());
  if (options.min_width > 0 || options.min_height > 0) {
    // A side without a minimum is left free: 400 x 0 limits only the width.
    glfwSetWindowSizeLimits(self->window_, options.min_width > 0 ? options.min_width : GLFW_DONT_CARE,
                            options.min_height > 0 ? options.min_height : GLFW_DONT_CARE, GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
  }
  if (options.icon != nullptr && !options.icon->pixels.empty()) {
    // GLFWimage wants a non-const pointer, but GLFW only reads the pixels and copies them before
    // the call returns.
    GLFWimage image{options.icon->width, options.icon->height,
                    const_cast<unsigned char*>(options.icon->pixels.data())};
    glfwSetWindowIcon(self->window_, 1, &image);
  }

  glfwMakeContextCurrent(self->window_);
  // The swap interval applies to the current context, so the window's context must be current by
  // now.
  glfwSwapInterval(options.vsync ? 1 : 0);

  // A context given an atlas does not own it, so destroying this context later leaves the shared
  // fonts alive for the other windows.
  self->context_ = ImGui::CreateContext(&shared_font_atlas());
  ImGui::SetCurrentContext(self->context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program keeps its own settings
  io.LogFilename = nullptr;
  kit::wipe_toolkit_typed(io);  // room for typing, so its queue is not reallocated with characters in it
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  if (previous_context != nullptr) ImGui::GetStyle() = previous_context->Style;
  // The backend must not install its own callbacks: the ones set below call it after switching
  // context and recording input.
  ImGui_ImplGlfw_InitForOpenGL(self->window_, /*install_callbacks=*/false);
  // This follows the GLFW backend's start, which sets clipboard functions of its own in `io`.
  route_clipboard(io);  // large copies must not go through GLFW (see x_clipboard.h)
  ImGui_ImplOpenGL3_Init(chosen->glsl);

  glfwSetKeyCallback(self->window_, Callbacks::key);
  glfwSetCharCallback(self->window_, Callbacks::character);
  glfwSetMouseButtonCallback(self->window_, Callbacks::mouse_button);
  glfwSetScrollCallback(self->window_, Callbacks::scroll);
  glfwSetCursorEnterCallback(self->window_, Callbacks::cursor_enter);
  glfwSetWindowFocusCallback(self->window_, Callbacks::focus);
  glfwSetCursorPosCallback(self->window_, Callbacks::cursor_pos);
  glfwSetWindowRefreshCallback(self->window_, Callbacks::refresh);
  glfwSetFramebufferSizeCallback(self->window_, Callbacks::size);
  glfwSetWindowCloseCallback(self->window_, Callbacks::close);

  ImGui::SetCurrentContext(previous_context);
  glfwMakeContextCurrent(previous_window);
  ++g_event_serial;
  return self;
}

// Both backends shut down with this window's contexts current, since they delete GL objects and
// look up their state there. Only then may the ImGui context go, and the GLFW window last.
WindowSurface::~WindowSurface() {
  if (window_ == nullptr) return;
  GLFWwindow* previous_window = glfwGetCurrentContext();
  ImGuiContext* previous_context = ImGui::GetCurrentContext();
  glfwMakeContextCurrent(window_);
  ImGui::SetCurrentContext(context_);
  // The atlas holds the id of whichever window uploaded last; the backend
  // deletes the texture it made itself, but clears the shared id, so put ours
  // there first.
  if (font_texture_ready_) ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(font_texture_));
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  kit::forget_frame_input(context_);
  ImGui::DestroyContext(context_);
  // Events that arrive while the window is being destroyed then find no surface.
  glfwSetWindowUserPointer(window_, nullptr);
  glfwDestroyWindow(window_);
  // If this window's own contexts were current, restoring them would leave pointers to destroyed
  // objects, so none is made current.
  ImGui::SetCurrentContext(previous_context == context_ ? nullptr : previous_context);
  glfwMakeContextCurrent(previous_window == window_ ? nullptr : previous_window);
}

// Must be followed by end_frame on the same surface before it is called again, since the saved
// contexts are held in single fields.
void WindowSurface::begin_frame() {
  previous_window_ = glfwGetCurrentContext();
  previous_context_ = ImGui::GetCurrentContext();
  glfwMakeContextCurrent(window_);
  ImGui::SetCurrentContext(context_);
  in_frame_ = true;
  // Further windows follow the main window's theme.
  if (previous_context_ != nullptr && previous_context_ != context_) {
    ImGui::GetStyle() = previous_context_->Style;
  }

  ImGuiIO& io = ImGui::GetIO();
  if (font_texture_ready_) {
    // The atlas has changed since this window uploaded it. The backend deletes the old texture,
    // uploads a new one and writes its id into the atlas, from where it is read back.
    if (font_generation_ != font_atlas_generation()) {
      io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(font_texture_));
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
      font_texture_ = reinterpret_cast<std::uintptr_t>(io.Fonts->TexID);
      font_generation_ = font_atlas_generation();
    }
    // The GL contexts share no objects, so an id left by another window would name a different
    // texture or none here. Ours is put back in every frame.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(font_texture_));
  }
  ImGui_ImplOpenGL3_NewFrame();  // the first call makes the GL objects and the font texture
  if (!font_texture_ready_) {
    font_texture_ = reinterpret_cast<std::uintptr_t>(io.Fonts->TexID);
    font_generation_ = font_atlas_generation();
    font_texture_ready_ = true;
  }
  // The platform backend fills in the display size, time and mouse state, which NewFrame then
  // reads.
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  // Told only after NewFrame, when the presses forwarded so far have been seen by a frame.
  key_hold_.frame_started();
}

// Without `present` the ImGui frame is still closed, but nothing is drawn or swapped and `capture`
// stays as it was. It also stays unchanged when the frame buffer has no area.
void WindowSurface::end_frame(bool present, RgbaImage* capture) {
  ImGui::Render();
  // The frame's typed characters (a password among them) are used up.
  kit::wipe_toolkit_typed(ImGui::GetIO());
  if (present) {
    int width = 0, height = 0;
    glfwGetFramebufferSize(window_, &width, &height);
    glViewport(0, 0, width, height);
    ImVec4 clear = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
    glClearColor(clear.x, clear.y, clear.z, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (capture != nullptr && width > 0 && height > 0) {
      capture->width = width;
      capture->height = height;
      capture->pixels.assign(static_cast<size_t>(width) * height * 4, 0);
      std::vector<std::uint8_t> flipped(capture->pixels.size());
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      // Read before the swap, because the back buffer's contents are undefined afterwards.
      glReadBuffer(GL_BACK);
      glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
      const size_t row = static_cast<size_t>(width) * 4;
      for (int y = 0; y < height; ++y) {  // GL rows run bottom to top
        // With a height of 3, output row 0 comes from GL row 2, row 1 from 1 and row 2 from 0.
        std::memcpy(capture->pixels.data() + row * y, flipped.data() + row * (height - 1 - y), row);
      }
    }
    glfwSwapBuffers(window_);
  }
  in_frame_ = false;
  // Runs before the contexts are switched back, because the backend's key callback writes to
  // whichever ImGui context is current.
  flush_held_releases();
  ImGui::SetCurrentContext(previous_context_);
  glfwMakeContextCurrent(previous_window_);
}

void WindowSurface::flush_held_releases() {
  std::vector<KeyEvent> held = key_hold_.take_held();
  if (held.empty()) return;
  for (const KeyEvent& r : held) ImGui_ImplGlfw_KeyCallback(window_, r.key, r.scancode, GLFW_RELEASE, r.mods);
  ++g_event_serial;  // the release needs a frame of its own
}

bool WindowSurface::close_requested() const { return glfwWindowShouldClose(window_) != 0; }

// GLFW keeps the flag set until it is cleared, so close_requested would go on answering true.
void WindowSurface::clear_close_request() { glfwSetWindowShouldClose(window_, GLFW_FALSE); }

// Setting the flag from code does not call the close callback, so the counter has to be advanced
// here.
void WindowSurface::request_close() {
  glfwSetWindowShouldClose(window_, GLFW_TRUE);
  ++g_event_serial;  // the close is handled in a frame of its own
}

void WindowSurface::set_title(std::string_view title) {
  // A string_view need not end in a zero byte, which GLFW relies on, so the title is copied.
  glfwSetWindowTitle(window_, std::string(title).c_str());
}

}  // namespace nv
