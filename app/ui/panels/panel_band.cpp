/*
 * Builds the main window as a stack of child regions that share one helper for fill, margins and
 * spacing. The calls must run between begin_main_window and end_main_window in screen order, since
 * each band starts where the previous one ended. A top band's content height is kept in the
 * window's ImGui storage from one frame to the next.
 */
#include "ui/panels/panel_band.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "ui/shell/native_window.h"

namespace nv {

namespace {

constexpr ImGuiWindowFlags kBandFlags = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                        ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoSavedSettings;

void band(const char* id, Rgb fill, BandMargins margins, float height, ImGuiWindowFlags flags,
          const std::function<void()>& body) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, fill.vec4());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margins.x, margins.y));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kItemSpacingX, kItemSpacingY));
  ImGui::BeginChild(id, ImVec2(0, height), /*border=*/false, flags);
  body();
  // ImGui needs EndChild whatever BeginChild returned, so the body also runs for a clipped band.
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
}

}  // namespace

void begin_main_window(Rgb fill) {
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill.vec4());
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  begin_fill_window("##main-window");
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  // Bands follow each other without gaps.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
}

// Pops the item spacing that begin_main_window leaves pushed, so the two must be called as a pair.
void end_main_window() {
  ImGui::PopStyleVar();
  ImGui::End();
}

void top_band(const char* id, Rgb fill, BandMargins margins, float min_height, AppHost& host,
              const std::function<void()>& body) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetID(id);
  const float last = storage->GetFloat(key, min_height);
  // With a minimum of 20, a vertical margin of 4 and a stored height of 46 the band is 54 high;
  // with nothing stored yet it is 28.
  const float height = std::max(min_height, last) + 2 * margins.y;
  float content = 0;
  band(id, fill, margins, height, kBandFlags, [&] {
    const float top = ImGui::GetCursorPosY();
    body();
    // The cursor ends one item gap below the last item, and that gap is not content.
    content = ImGui::GetCursorPosY() - top - ImGui::GetStyle().ItemSpacing.y;
  });
  // Rounding up keeps tiny fractional differences from asking for frame after frame.
  content = std::max(min_height, std::ceil(content));
  if (content != last) {
    storage->SetFloat(key, content);
    host.request_repaint();
  }
}

void central_band(const char* id, Rgb fill, float bottom_height, const std::function<void()>& body) {
  // BeginChild reads a height of zero or less as relative to the remaining space, so a very low
  // window still gets a height of 1.
  const float height = std::max(1.0f, ImGui::GetContentRegionAvail().y - bottom_height);
  band(id, fill, {0, 0}, height, ImGuiWindowFlags_NoSavedSettings, body);
}

void bottom_band(const char* id, Rgb fill, BandMargins margins, float height, const std::function<void()>& body) {
  band(id, fill, margins, height, kBandFlags, body);
}

}  // namespace nv
