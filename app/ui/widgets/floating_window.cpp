#include "ui/widgets/floating_window.h"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "kit/input/frame_input.h"
#include "ui/i18n/language.h"
#include "ui/widgets/labels.h"

namespace nv {

namespace {

// Marks a window in its own storage as one of these floating windows, so that
// the topmost of them can be told from the main window's panels, lists and
// tooltips.
const ImGuiID kFloatingKey = ImHashStr("nv.floating_window");

// The floating window drawn over all the others, of those drawn in this frame
// or the one before.
ImGuiWindow* topmost_floating_window() {
  const ImGuiContext& g = *GImGui;
  for (int i = g.Windows.Size - 1; i >= 0; --i) {
    ImGuiWindow* w = g.Windows[i];
    if (!w->Active && !w->WasActive) continue;
    if (w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip)) continue;
    if (w->StateStorage.GetBool(kFloatingKey)) return w;
  }
  return nullptr;
}

// Escape closes the topmost floating window as its close button does, unless
// an open popup or menu is there to take it first. A window without a close
// button (the first-run setup) keeps it from reaching the windows below.
void close_on_escape(ImGuiWindow* window, bool* open) {
  if (open == nullptr || !*open || GImGui->OpenPopupStack.Size > 0) return;
  if (topmost_floating_window() != window) return;
  if (kit::frame_input().take(ImGui::GetIO().KeyMap[ImGuiKey_Escape], kit::kWithoutCommand)) *open = false;
}

}  // namespace

bool begin_floating_window(const char* id, std::string_view title, bool* open, ImGuiWindowFlags flags) {
  const WidgetText text = window_title_text(title);
  const ImVec2 size = text.size();
  ImGuiStyle& style = ImGui::GetStyle();
  // A title bar tall enough for the heading style.
  const float pad_y = std::max(style.FramePadding.y, std::ceil((size.y - ImGui::GetFontSize()) / 2) + 2);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, pad_y));
  const std::string name = std::string("###") + id;  // the toolkit's title shows nothing
  const bool visible = ImGui::Begin(name.c_str(), open, flags);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window->StateStorage.SetBool(kFloatingKey, true);
  close_on_escape(window, open);
  const ImRect bar = window->TitleBarRect();
  ImGui::PopStyleVar();
  if (window->Flags & ImGuiWindowFlags_NoTitleBar) return visible;

  const float pad_x = style.FramePadding.x;
  const float close = open != nullptr ? ImGui::GetFontSize() + pad_x : 0.0f;
  const float x = window_title_x(bar.Min.x, bar.Max.x, pad_x, close, size.x, ui_is_right_to_left());
  ImDrawList* dl = window->DrawList;
  // The title bar lies outside the content's clip rectangle.
  dl->PushClipRect(bar.Min, ImVec2(bar.Max.x - close, bar.Max.y), false);
  text.draw(dl, ImVec2(x, (bar.Min.y + bar.Max.y - size.y) / 2),
            ImGui::GetColorU32(ImGuiCol_Text));
  dl->PopClipRect();
  return visible;
}

void end_floating_window() { ImGui::End(); }

float window_title_x(float bar_left, float bar_right, float padding, float close_width, float title_width,
                     bool right_to_left) {
  if (!right_to_left) return bar_left + padding;
  const float gap = close_width > 0 ? padding : 0.0f;
  return std::max(bar_left + padding, bar_right - padding - close_width - gap - title_width);
}

}  // namespace nv
