#pragma once
// A window floating inside the main window (the About window, the licence
// list) whose title goes through the text layer: Dear ImGui draws window
// titles left to right and shows Arabic unjoined, so its own title shows
// nothing and the title is drawn over the title bar in the heading style, at
// the reading direction's starting edge (the close button stays where the
// toolkit puts it).
//
// Thread safety: GUI thread, inside a frame.

#include <imgui.h>

#include <string_view>

namespace nv {

// Begins the window `id` titled `title` (translated), bound to `open` (its
// close button clears it). Escape clears it too when this is the topmost of
// the floating windows and no popup or menu is open; the press is taken, so
// nothing else in the frame sees it. A window without `open` cannot be closed
// that way, and Escape closes nothing below it either. Returns whether its content is visible; either
// way end_floating_window() follows, as with ImGui::Begin.
bool begin_floating_window(const char* id, std::string_view title, bool* open, ImGuiWindowFlags flags);
void end_floating_window();

// Where the title of `title_width` starts in a title bar of [bar_left,
// bar_right] whose close button (at the right end) takes `close_width`:
// `padding` in from the starting edge, and in a right-to-left window a
// further `padding` clear of the close button, never left of the bar.
float window_title_x(float bar_left, float bar_right, float padding, float close_width, float title_width,
                     bool right_to_left);

}  // namespace nv
