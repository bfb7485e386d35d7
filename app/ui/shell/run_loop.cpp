#include "ui/shell/run_loop.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>
#include <imgui.h>

#include "ui/shell/close_signals.h"
#include "ui/shell/frame_settle.h"
#include "ui/shell/x11_parent.h"
#include "ui/shell/x_clipboard.h"
#include "ui/widgets/rows.h"

namespace nv {

// Shared between the loop and every RepaintHandle. The mutex also orders wake-ups
// against glfwTerminate: once `alive` is false no thread touches GLFW again.
struct RepaintHandle::State {
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  bool alive = true;
  Clock::time_point due = Clock::time_point::max();
  bool discard = false;

  void ask(Clock::time_point when) {
    std::lock_guard lock(mutex);
    if (!alive) return;
    if (when < due) {
      due = when;
      glfwPostEmptyEvent();
    }
  }
};

void RepaintHandle::request_repaint() const {
  if (state_) state_->ask(State::Clock::now());
}

void RepaintHandle::request_repaint_after(std::chrono::nanoseconds delay) const {
  if (state_) state_->ask(State::Clock::now() + std::max(delay, std::chrono::nanoseconds(0)));
}

void RepaintHandle::request_discard(std::string_view) const {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->discard = true;
  }
  request_repaint();
}

void GuiFrame::request_screenshot(ScreenshotCallback done) {
  if (screenshot_ != nullptr) *screenshot_ = std::move(done);
}

void GuiFrame::set_title(std::string_view title) {
  if (surface_ != nullptr) surface_->set_title(title);
}

void GuiFrame::request_close() const {
  if (surface_ != nullptr) surface_->request_close();
}

namespace {

std::string g_glfw_error;

void on_glfw_error(int code, const char* description) {
  g_glfw_error = description ? description : "";
  (void)code;
}

}  // namespace

// The loop's state for one run; a struct so GuiFrame can befriend it.
struct RunLoop {
  using Clock = RepaintHandle::State::Clock;

  std::shared_ptr<RepaintHandle::State> repaint = std::make_shared<RepaintHandle::State>();
  std::unique_ptr<WindowSurface> surface;
  std::unique_ptr<GuiApp> app;
  std::uint64_t seen_serial = 0;
  int frames_owed = 1;  // the first frame
  FrameSettler settler;
  bool settle_only = false;  // the next frame is owed only to show what the last one changed
  ScreenshotCallback pending_screenshot;
  ScreenshotCallback capturing;
  std::unique_ptr<CloseSignals> close_signals;

  // Sleeps until input arrives or a frame is due; returns whether to draw.
  bool wait_for_frame() {
    Clock::time_point due;
    {
      std::lock_guard lock(repaint->mutex);
      due = repaint->due;
    }
    const Clock::time_point now = Clock::now();
    // GLFW 3.3 puts Xlib's default error handler (which ends the process)
    // back after each of its calls that catches errors itself.
    install_x_error_log();
    if (frames_owed > 0 || due <= now) {
      glfwPollEvents();
    } else if (due == Clock::time_point::max()) {
      glfwWaitEvents();
    } else {
      double seconds = std::chrono::duration<double>(due - now).count();
      glfwWaitEventsTimeout(std::max(seconds, 0.0));
    }
    // The session asked the program to end: close as the close button does.
    if (close_signals && close_signals->take_request()) surface->request_close();
    bool input = false;
    if (WindowSurface::event_serial() != seen_serial) {
      seen_serial = WindowSurface::event_serial();
      // ImGui settles hover and click states one frame after the input.
      frames_owed = std::max(frames_owed, 2);
      input = true;
    }
    bool draw = frames_owed > 0 || surface->close_requested();
    {
      std::lock_guard lock(repaint->mutex);
      if (repaint->due <= Clock::now()) {
        repaint->due = Clock::time_point::max();
        draw = true;
        input = true;
      }
    }
    if (input) settle_only = false;
    return draw;
  }

  // Draws one frame; returns false when the loop should end.
  bool draw_frame() {
    if (frames_owed > 0) --frames_owed;
    GuiFrame frame;
    frame.repaint_ = RepaintHandle(repaint);
    frame.surface_ = surface.get();
    frame.close_requested_ = surface->close_requested();
    frame.screenshot_ = &pending_screenshot;

    surface->begin_frame();
    frame.context_ = surface->imgui();
    app->update(frame);
    install_x_error_log();  // the update may have opened or closed windows
    // A directional row placed an item with a size that changed: draw it again.
    if (take_layout_frame_request()) frame.request_repaint();
    // A frame that changed what the toolkit shows (a menu closed, a popup or
    // window appeared) is followed by one that shows it.
    const bool settling = settler.after_frame(surface->imgui(), !settle_only);
    settle_only = settling && frames_owed == 0;
    if (settling) frames_owed = std::max(frames_owed, 1);
    bool discard = false;
    {
      std::lock_guard lock(repaint->mutex);
      discard = repaint->discard;
      repaint->discard = false;
    }
    RgbaImage image;
    const bool capture = !discard && capturing;
    surface->end_frame(!discard, capture ? &image : nullptr);
    if (capture) {
      ScreenshotCallback done = std::move(capturing);
      capturing = nullptr;
      done(image);
    }
    // A screenshot asked for in this frame is taken from the next one, which
    // shows everything this frame changed.
    if (pending_screenshot) {
      capturing = std::move(pending_screenshot);
      pending_screenshot = nullptr;
      frames_owed = std::max(frames_owed, 1);
    }
    if (discard) frames_owed = std::max(frames_owed, 1);
    return !(frame.close_requested_ || frame.close_called_);
  }
};

std::expected<void, std::string> run_native(std::string_view app_name, const WindowOptions& options,
                                            AppFactory factory) {
  glfwSetErrorCallback(on_glfw_error);
  prepare_xlib_threads();
  if (!glfwInit()) {
    return std::unexpected("cannot start the window system: " +
                           (g_glfw_error.empty() ? std::string("no display") : g_glfw_error));
  }
  install_x_error_log();
  // The program's own clipboard owner; without one (no thread) GLFW's serves.
  std::unique_ptr<XClipboard> clipboard = XClipboard::open();
  set_window_clipboard(clipboard.get());
  RunLoop loop;
  SurfaceOptions surface_options;
  surface_options.title = options.title.empty() ? std::string(app_name) : options.title;
  surface_options.app_id = options.app_id;
  surface_options.width = static_cast<int>(std::lround(options.width));
  surface_options.height = static_cast<int>(std::lround(options.height));
  surface_options.min_width = static_cast<int>(std::lround(options.min_width));
  surface_options.min_height = static_cast<int>(std::lround(options.min_height));
  surface_options.icon = options.icon ? &*options.icon : nullptr;
  auto surface = WindowSurface::create(surface_options);
  if (!surface) {
    set_window_clipboard(nullptr);
    clipboard.reset();
    glfwTerminate();
    return std::unexpected(surface.error());
  }
  loop.surface = std::move(*surface);

  // The application is built with the main window's contexts current, so that
  // fonts, style and textures land there.
  glfwMakeContextCurrent(loop.surface->glfw());
  ImGui::SetCurrentContext(loop.surface->imgui());
  CreationContext creation{loop.surface->imgui(), RepaintHandle(loop.repaint),
                           x11_window_id(loop.surface->glfw())};
  loop.close_signals = CloseSignals::install(RepaintHandle(loop.repaint));
  loop.app = factory(creation);

  bool running = loop.app != nullptr;
  while (running) {
    if (loop.wait_for_frame()) running = loop.draw_frame();
  }
  loop.close_signals.reset();

  {
    std::lock_guard lock(loop.repaint->mutex);
    loop.repaint->alive = false;
  }
  glfwMakeContextCurrent(loop.surface->glfw());
  ImGui::SetCurrentContext(loop.surface->imgui());
  if (loop.app) {
    loop.app->on_exit();
    loop.app.reset();
  }
  loop.surface.reset();
  set_window_clipboard(nullptr);
  clipboard.reset();
  glfwTerminate();
  return {};
}

std::optional<Texture> Texture::create(const RgbaImage& image, bool linear_filter) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4 || glfwGetCurrentContext() == nullptr) {
    return std::nullopt;
  }
  Texture t;
  t.owner_ = glfwGetCurrentContext();
  t.width_ = image.width;
  t.height_ = image.height;
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glGenTextures(1, &t.gl_name_);
  glBindTexture(GL_TEXTURE_2D, t.gl_name_);
  const GLint filter = linear_filter ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.pixels.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return t;
}

Texture::Texture(Texture&& other) noexcept { *this = std::move(other); }

Texture& Texture::operator=(Texture&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = std::exchange(other.owner_, nullptr);
    gl_name_ = std::exchange(other.gl_name_, 0);
    width_ = other.width_;
    height_ = other.height_;
  }
  return *this;
}

Texture::~Texture() { release(); }

void Texture::release() {
  if (gl_name_ == 0) return;
  GLFWwindow* previous = glfwGetCurrentContext();
  if (previous != owner_) glfwMakeContextCurrent(owner_);
  glDeleteTextures(1, &gl_name_);
  if (previous != owner_) glfwMakeContextCurrent(previous);
  gl_name_ = 0;
}

void* Texture::id() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(gl_name_)); }

}  // namespace nv
