#pragma once
// Buttons and check boxes whose label is a prepared widget text: ImGui's own
// draw their label left to right with ImGui's layout, which shows Arabic
// unjoined. These draw ImGui's frame and the label through the text layer,
// and a check box puts its box on the starting edge (the right one in a
// right-to-left interface).
//
// Thread safety: GUI thread, inside a frame.

#include <string_view>

#include "ui/text/bidi_widget_text.h"
#include "ui/widgets/rows.h"

namespace nv {

// A button showing `text` (translated, laid out for the interface's
// direction), sized to it.
ItemResponse text_button(const char* id, std::string_view text);
// The same with a label laid out by the caller (a bold confirm button).
ItemResponse text_button(const char* id, const WidgetText& label);

// The same button, greyed and not clickable while `enabled` is false;
// `clicked` only when it was clicked while enabled. A disabled button shows
// `disabled_reason` (translated) as its hover text, when there is one.
ItemResponse text_button_if(const char* id, std::string_view text, bool enabled,
                            std::string_view disabled_reason = {});

// A check box showing `value` with `text` beside it; a click inverts `value`
// (clicked set).
ItemResponse text_check_box(const char* id, bool& value, std::string_view text);

}  // namespace nv
