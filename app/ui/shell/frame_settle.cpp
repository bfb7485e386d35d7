/*
 * Records which windows, popups and items ImGui shows after a frame and compares that with the
 * previous record to decide whether another frame is owed.
 */
#include "ui/shell/frame_settle.h"

#include <imgui_internal.h>

namespace nv {

GuiSettleMark gui_settle_mark(ImGuiContext* context) {
  GuiSettleMark m;
  if (context == nullptr) return m;
  const ImGuiContext& g = *context;
  for (const ImGuiWindow* w : g.Windows) {
    if (!w->Active) continue;
    m.windows.push_back(w->ID);
    if (w->HiddenFramesCanSkipItems > 0 || w->HiddenFramesCannotSkipItems > 0) m.still_hidden = true;
  }
  for (const ImGuiPopupData& p : g.OpenPopupStack) m.popups.push_back(p.PopupId);
  m.active = g.ActiveId;
  m.hovered = g.HoveredId;
  m.nav_window = g.NavWindow != nullptr ? g.NavWindow->ID : 0;
  m.hovered_window = g.HoveredWindow != nullptr ? g.HoveredWindow->ID : 0;
  return m;
}

bool FrameSettler::after_frame(ImGuiContext* context, bool input) {
  GuiSettleMark now = gui_settle_mark(context);
  const bool changed = now.still_hidden || !(now == last_);
  last_ = std::move(now);
  if (input) settle_frames_ = 0;
  // An unchanged frame leaves the count alone, so a state that keeps flipping gets 8 extra frames
  // and then none until a frame with input resets it.
  if (!changed || settle_frames_ >= kMaxSettleFrames) return false;
  ++settle_frames_;
  return true;
}

}  // namespace nv
