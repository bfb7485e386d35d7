#pragma once
// Drawing a laid-out galley: every row's glyphs at the galley's top left.
//
// Thread safety: GUI thread, during a frame (the draw list and font are the
// frame's).

#include <imgui.h>

#include "ui/text/bidi_galley.h"

namespace nv {

// Every row of a galley with the galley's top left at `pos`.
void draw_galley(ImDrawList* draw_list, const ImFont* font, float size, ImVec2 pos, ImU32 color,
                 const TextGalley& galley);

}  // namespace nv
