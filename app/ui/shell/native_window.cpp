/*
 * Opens a further native window on its own surface and draws its frames. Each frame runs the
 * caller's body between the surface's begin and end, optionally inside one ImGui window that fills
 * the viewport.
 */
#include "ui/shell/native_window.h"

#include <imgui.h>

#include "core/base/version.h"

namespace nv {

std::expected<std::unique_ptr<NativeWindow>, std::string> NativeWindow::open(const NativeWindowOptions& options) {
  SurfaceOptions surface;
  surface.title = options.title;
  surface.width = options.width;
  surface.height = options.height;
  surface.min_width = options.min_width;
  surface.min_height = options.min_height;
  surface.resizable = options.resizable;
  surface.app_id = kAppId;
  // Only the main window waits for the display's refresh; a second wait per
  // frame would halve the frame rate.
  surface.vsync = false;
  auto created = WindowSurface::create(surface);
  if (!created) return std::unexpected(created.error());
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<NativeWindow>(new NativeWindow(std::move(*created)));
}

NativeWindow::~NativeWindow() = default;

void NativeWindow::raw_frame(const std::function<void()>& body) {
  surface_->begin_frame();
  body();
  surface_->end_frame(/*present=*/true);
}

void NativeWindow::frame(const std::function<void()>& body) {
  raw_frame([&] {
    begin_fill_window("##native-root");
    body();
    ImGui::End();
  });
}

void begin_fill_window(const char* id) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Set again on every call, so the window follows a resize; the work area leaves out space taken
  // by main menu bars.
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus;
  // Begin reads both values, so they are pushed before it and popped right after, leaving windows
  // and popups opened by the body with the theme's own.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::Begin(id, nullptr, flags);
  ImGui::PopStyleVar(2);
}

}  // namespace nv
