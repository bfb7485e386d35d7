#pragma once
// Label widgets: the only way a visible text is handed to the window. Each
// decides per text whether ImGui may show it as it is or whether it is laid
// out in visual order first (bidi_widget_text.h), applies its text style, and
// either adds a label at the current place (inside a directional row or
// scope, the label places itself there; label_* functions) or returns the
// prepared text for a button, table cell or field to draw.
//
// Whether a label wraps: inside a directional scope or wrapped row it wraps
// at the area's width (at least 10); inside a directional row it does not;
// elsewhere it follows ImGui's text-wrap position (PushTextWrapPos), like
// ImGui's own labels, so menus and tooltips that size themselves to their
// content are never squeezed.
//
// Thread safety: GUI thread, inside a frame.

#include <string>
#include <string_view>

#include "ui/text/bidi_widget_text.h"
#include "ui/widgets/rows.h"

namespace nv {

// Adds `text` (already prepared) as a label: placed in the current
// directional area or at the cursor, drawn, and answered with its box.
ItemResponse show_text(const WidgetText& text);

// An ordinary label: a translated text or plain string in the body style, or
// a rich text with its own style and colour.
ItemResponse bidi_label(std::string_view text);
ItemResponse bidi_label(WidgetText text);

ItemResponse small_label(std::string_view text);
// A note: `text` (already translated) small, in the secondary text colour.
ItemResponse note_label(std::string_view text);
ItemResponse strong_label(std::string_view text);
// Always wraps at the available width (at least 10).
ItemResponse heading_label(std::string_view text);

// Prepared texts for the caller to place.
// Body text wrapped at the available width (at least 10): check-box texts.
WidgetText wrapped_text(std::string_view text);
// A rich text for buttons and header cells: its own style, never wrapped.
WidgetText directional_rich_text(WidgetText text);
// Always laid out, whatever the language, base direction from the text itself,
// in the button style, wrapped at the available width (at least 10): the
// preview window's text.
WidgetText wrapped_bidi_text(std::string_view text);
// A single line cut to the available width (at least 0) with "…" when too
// long. Pass kNameOrPath for file names.
WidgetText elided_text(WidgetText text);
// A field's placeholder: in the weak text colour on the laid-out path (ImGui
// colours its own hints on the other).
WidgetText hint_text(std::string_view text);
// A window's title in the heading style, never wrapped.
WidgetText window_title_text(std::string_view text);

// A tooltip showing `text` (laid out for the interface's direction, wrapped
// at the tooltip width): the hover text of buttons and disabled entries.
// Call while the item it belongs to is hovered.
void show_hover_text(std::string_view text);
// The same for a text already made (its own colour, style and policy).
void show_hover_text(WidgetText text);

// A text prepared for a tooltip: wrapped at `tooltip_wrap_width`, a word too
// wide for a line cut between its letters, so no hover text runs off the
// window, whatever name or path it shows.
WidgetText hover_text(WidgetText text);

// Width at which hover texts wrap: 35 characters' worth at the current font
// size, less when the window is narrower (hover_text_width).
float tooltip_wrap_width();

// The wrap width of a hover text in a window `display_width` wide: at most
// `preferred`, and narrow enough that the tooltip, with `window_padding` on
// either side, fits between the window's edges less `edge_padding` each
// (where ImGui keeps tooltips). At least 10.
float hover_text_width(float preferred, float display_width, float window_padding, float edge_padding);

// A single line cut to `width` (at least 0) with "…" when too long.
WidgetText elided_text(WidgetText text, float width);

// The wrap width a label added now gets (infinity for none).
float label_wrap_width();

}  // namespace nv
