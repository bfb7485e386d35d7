#pragma once
// A sample page of the text layer for screenshots (--show text-sample):
// translated labels, a directional row of buttons, a wrapped row, mixed
// Arabic and Latin paths, a cut path, and a file name that tries to fake its
// order with a right-to-left override.
//
// GUI thread, inside a frame of the main window.

#include <imgui.h>

namespace nv {

// Draws the page in its own window over the rectangle [min, max].
void draw_text_layer_sample(ImVec2 min, ImVec2 max);

}  // namespace nv
