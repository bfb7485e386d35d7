#include "ui/window/input_queries.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/input/frame_input.h"
#include "ui/shell/key_codes.h"

namespace nv {

bool any_widget_has_focus() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  // The toolkit's keyboard navigation highlight is not a focus here: it
  // follows every arrow key, and the table's own keys must still act.
  return g != nullptr && g->ActiveId != 0;
}

bool drag_wait_cancelled(const DragWaitInput& in) {
  return !in.primary_down || in.primary_released || in.escape_pressed || in.close_requested;
}

bool drag_wait_cancelled(bool close_requested) {
  if (ImGui::GetCurrentContext() == nullptr) return close_requested;
  const ImGuiIO& io = ImGui::GetIO();
  return drag_wait_cancelled(DragWaitInput{.primary_down = io.MouseDown[ImGuiMouseButton_Left],
                                           .primary_released = io.MouseReleased[ImGuiMouseButton_Left],
                                           .escape_pressed = kit::frame_input().pressed(keys::kEscape),
                                           .close_requested = close_requested});
}

}  // namespace nv
