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
// close button clears it). Returns whether its content is visible; either
// way end_floating_window() follows, as with ImGui::Begin.
bool begin_floating_window(const char* id, std::string_view title, bool* open, ImGuiWindowFlags flags);
void end_floating_window();

}  // namespace nv
