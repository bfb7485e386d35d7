#pragma once
// The one way a visible text reaches the screen: a `WidgetText` is either
// handed to ImGui as it is (a text that needs no bidirectional layout, drawn
// the ordinary way) or laid out in visual order first (bidi_layout.h) and
// drawn glyph by glyph. Buttons, header cells, menu entries and labels all
// take a WidgetText, measure it with `size` and draw it with `draw`.
//
// A text needs the bidirectional layout when the interface is right to left
// or when it holds a letter of class R or AL; English texts in an English
// interface cost one scan and go to ImGui unchanged.
//
// Thread safety: GUI thread, inside a frame (fonts and style are the
// current context's).

#include <imgui.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/text/bidi_controls.h"
#include "ui/text/bidi_galley.h"
#include "ui/text/bidi_layout.h"

namespace nv {

// Font, pixel size and colour of a whole text (one format per text).
struct TextFormat {
  ImFont* font = nullptr;
  float size = 0;
  ImU32 color = 0;
  bool strong = false;  // drawn a second time one pixel to the right
};

enum class TextStyle : uint8_t {
  kBody,     // the context's font and text colour
  kSmall,    // smaller body text
  kStrong,   // body text, emboldened
  kHeading,  // larger text for titles
  kButton,   // text inside buttons and header cells (as body)
  kWeak,     // body text in the disabled-text colour (hints)
};

// The format of `style` in the current context, with `color` instead of the
// style's colour when given.
TextFormat style_format(TextStyle style, std::optional<ImU32> color = std::nullopt);

struct WidgetText {
  std::string text;  // reading order
  TextFormat format;
  // Ordinary path: ImGui's own wrap width (0 = none).
  float wrap_width = 0;
  // What the layout does with explicit formatting characters (names and paths
  // from outside: kNameOrPath).
  FormattingPolicy policy = FormattingPolicy::kProgramText;
  // Where a wrapped text may break (ImGui's own path always cuts a word too
  // wide for a line).
  WordBreak breaks = WordBreak::kAtSpaces;
  // Set when laid out in visual order; then `text` is drawn from it.
  std::shared_ptr<const TextGalley> galley;

  bool laid_out() const { return galley != nullptr; }
  bool elided() const { return galley != nullptr && galley->elided; }
  ImVec2 size() const;
  // Draws with its top left at `pos`, in `color` or the format's colour;
  // the style's alpha applies.
  void draw(ImDrawList* draw_list, ImVec2 pos, std::optional<ImU32> color = std::nullopt) const;
};

// The font headings use when it holds every character of the heading (the
// shell installs its title font once the atlas is built; nullptr: the body
// font scaled up). GUI thread.
void set_heading_font(ImFont* font);

WidgetText make_widget_text(std::string text, TextStyle style = TextStyle::kBody,
                            std::optional<ImU32> color = std::nullopt);

// ui_is_right_to_left() or a letter of class R or AL in `text`.
bool text_needs_bidi(std::string_view text);

// Lays `text` out in visual order (`layout_ui_text` with the interface's
// right-to-left preference and `wrap_width`). A text already laid out comes
// back unchanged.
WidgetText layout_widget_text_bidi(WidgetText text, float wrap_width);

// `text` unchanged when it needs no bidirectional layout (then `wrap_width`
// becomes ImGui's wrap width), else `layout_widget_text_bidi`. `wrap_width`
// is infinity for none.
WidgetText bidi_widget_text(WidgetText text, float wrap_width);

// The contents of the search box as one line: laid out when it needs it, the
// base direction taken from the text itself.
WidgetText layout_text_galley(std::string_view text);

// Lays out a text with its own format (helper for the widgets above).
TextGalley lay_out_with_format(const TextFormat& format, std::string_view text, bool prefer_rtl,
                               float wrap_width, FormattingPolicy policy,
                               WordBreak breaks = WordBreak::kAtSpaces);

}  // namespace nv
