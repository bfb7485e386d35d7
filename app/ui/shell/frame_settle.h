#pragma once
// Whether a frame changed what the next frame shows, so that the loop draws
// one more although no input came and nothing asked for it.
//
// The toolkit acts on input inside a frame whose windows are already placed:
// a click on a menu entry closes the menu while that frame still draws it, a
// popup or a window that appears is measured in one frame and shown in the
// next, and a pressed-and-released click within one batch of events lands
// its release one frame after its press. So every frame compares what the
// toolkit shows (the windows drawn, the open popups, the item held, hovered
// and focused, windows still hidden while they settle) with the frame before,
// and asks for the next frame when it differs. A settled window asks for
// nothing, so an idle window keeps sleeping; a state that never settles gets
// at most `kMaxSettleFrames` frames in a row without input.
//
// Thread safety: GUI thread, with the context's frame ended or under way.

#include <imgui.h>

#include <vector>

namespace nv {

inline constexpr int kMaxSettleFrames = 8;

// What the screen shows of the toolkit's state at the end of a frame.
struct GuiSettleMark {
  std::vector<ImGuiID> windows;  // drawn in this frame, in the toolkit's order
  std::vector<ImGuiID> popups;   // open, outermost first
  ImGuiID active = 0, hovered = 0, nav_window = 0, hovered_window = 0;
  bool still_hidden = false;  // a window is measured and not shown yet
  bool operator==(const GuiSettleMark&) const = default;
};

GuiSettleMark gui_settle_mark(ImGuiContext* context);

class FrameSettler {
 public:
  // After a frame of `context`: whether the next frame must be drawn to show
  // what this one changed. `input` says whether the frame was drawn for input
  // or a request (which restarts the count of settle frames).
  bool after_frame(ImGuiContext* context, bool input);

 private:
  GuiSettleMark last_;
  int settle_frames_ = 0;
};

}  // namespace nv
