#pragma once
// A file path shown as a label, shortened to the width available with "…"
// and laid out so that folders, names and extensions read left to right even
// when names are Arabic (path_label_layout.h). Hovering shows the whole path.
//
// Names and paths are outside input: their explicit bidirectional formatting
// characters are laid out as neutral and never drawn, so a name shows in its
// true order.
//
// Thread safety: GUI thread, inside a frame.

#include <imgui.h>

#include <string_view>

#include "ui/text/bidi_widget_text.h"
#include "ui/widgets/rows.h"

namespace nv {

// `path` fitted as a path to `width` in the body font and `color`.
WidgetText fitted_path_text(std::string_view path, ImU32 color, float width);

// A tooltip with the whole `path`, laid out as a path. Call while the item it
// belongs to is hovered.
void path_tooltip(std::string_view path, ImU32 color);

// Adds the label (in the current directional area or at the cursor).
ItemResponse path_label(std::string_view path, ImU32 color);

}  // namespace nv
