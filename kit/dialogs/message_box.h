#pragma once
// A modal message box: a drawn icon, a title, a message and a row of buttons,
// centred over a darkened backdrop, laid out left to right or mirrored.
//
// Immediate-mode use: the owner keeps a MessageBox, calls `show` once every
// frame, and drops the box as soon as `show` reports a choice. Texts arrive
// already translated and go through the kit's mixed-direction text layer.
//
// Keys: in a frame in which no button was clicked, the box is the topmost modal
// and no popup is open over it, the box takes Enter and Escape (pressed without
// Ctrl or Super) from the frame's input layer (kit/input/frame_input.h) and
// reserves them for the next frame, so that the program's own key handling,
// which runs before the box is drawn, never acts on them while the box is up.
// Escape chooses the first Cancel button; Enter the default button, else the
// first Accept button; either chooses a lone button. When both keys come in one
// frame and a Cancel button exists, Cancel wins.
//
// Thread safety: GUI thread only, inside a frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "kit/dialogs/bidi_text.h"
#include "kit/dialogs/message_buttons.h"
#include "kit/dialogs/message_icon.h"

namespace nv::kit {

// The answer of one frame: `kind` is kNoChoice when nothing was chosen (then
// `index` means nothing), else the chosen button's kind as a number.
// `wants_frame`: the box asks for another frame soon (its darkened backdrop
// is still fading in, which the toolkit advances only while frames are
// drawn); an owner whose window sleeps between inputs asks for one.
struct MessageChoice {
  std::size_t index = 0;
  std::uint8_t kind = kNoChoice;
  bool wants_frame = false;

  bool chosen() const { return kind != kNoChoice; }
};

struct MessageBox {
  MessageBox(MessageIcon icon, std::string_view title, std::string text, std::vector<MessageButton> buttons);

  // Draws the box for this frame and handles its clicks and keys.
  MessageChoice show();

  std::optional<std::size_t> default_button;  // Enter's choice when set and in range
  std::string title;
  std::string text;  // may hold line feeds
  std::vector<MessageButton> buttons;  // in the owner's order
  ImGuiID id = 0;  // from the title: two boxes with one title share one modal area
  float width = 380.0f;       // of the content
  bool left_to_right = true;  // false mirrors the whole box
  MessageIcon icon = MessageIcon::Information;
};

// The widgets of the box; usable alone inside any window.

// A text at the cursor wrapped at `available_width` (at least 10), with
// `right_to_left` as its base direction, at the left edge of that width or, when
// `align_right`, at its right edge. Returns the size it took.
ImVec2 bidi_text_label(std::string_view text, bool right_to_left, float font_size, ImU32 colour, bool align_right,
                       float available_width);

// A button with a mixed-direction label at the cursor, at least 84 × 28.
// `accent` draws it in the confirming style. Returns true when clicked or
// activated from the keyboard.
bool bidi_text_button(const char* id, std::string_view label, bool right_to_left, bool accent);

// The size a bidi_text_button with this label takes.
ImVec2 bidi_text_button_size(std::string_view label, bool right_to_left);

// The colours of a message box's texts: the title in the style's strong text
// colour (white over a dark style, black over a light one), the message in
// its normal text colour.
ImU32 message_title_colour();
ImU32 message_text_colour();

}  // namespace nv::kit
