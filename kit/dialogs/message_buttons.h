#pragma once
// The buttons of a message box and the rules that need no frame: where each
// button goes, and which button Enter and Escape choose.
//
// Thread safety: pure functions.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nv::kit {

enum class ButtonKind : std::uint8_t {
  Accept = 0,     // the confirming button; Enter's choice without a default; accent style
  Secondary = 1,  // an ordinary further button
  Cancel = 2,     // Escape's choice
  Extra = 3,      // set apart from the others by an extra gap
};

// "Nothing chosen" in a box's answer.
inline constexpr std::uint8_t kNoChoice = 255;

struct MessageButton {
  std::string label;  // already translated
  ButtonKind kind = ButtonKind::Secondary;
};

// Extra 0, Secondary 1, Cancel 2, Accept 3.
int button_order_key(ButtonKind kind);

// The button indices sorted by order key, the owner's order kept among equal
// keys, and reversed in a right-to-left box.
std::vector<std::size_t> message_button_order(std::span<const MessageButton> buttons, bool right_to_left);

// The order in which the buttons are placed from the row's trailing edge (the
// right edge of a left-to-right box, the left edge of a right-to-left one): it
// starts with the Accept buttons and ends with the Extra buttons.
std::vector<std::size_t> message_button_placement(std::span<const MessageButton> buttons, bool right_to_left);

// The gap added to the toolkit's spacing before a button placed after
// `previous`: 16 when exactly one of the two is an Extra button, else 0.
float message_button_extra_gap(ButtonKind previous, ButtonKind current);

// Left edges of the buttons (indexed like `buttons`) in a row from `row_left` to
// `row_right`, given each button's width and the toolkit's item spacing.
std::vector<float> place_message_buttons(std::span<const MessageButton> buttons, std::span<const float> widths,
                                         bool right_to_left, float row_left, float row_right, float spacing);

// The button indices from left to right as the row shows them.
std::vector<std::size_t> message_buttons_left_to_right(std::span<const MessageButton> buttons,
                                                       bool right_to_left);

// Which button Enter and Escape choose when they were pressed in one frame.
// Escape: the first Cancel button, else the only button; when neither exists
// and Enter was pressed too, Enter decides. Enter: the default button when it
// is in range, else the first Accept button, else the only button.
std::optional<std::size_t> resolve_message_keys(std::span<const MessageButton> buttons,
                                                std::optional<std::size_t> default_button, bool enter,
                                                bool escape);

// Whether the box takes Enter and Escape from the input this frame: only when
// no button was clicked, it is the topmost modal and no popup is open over it.
bool message_box_takes_keys(bool button_clicked, bool topmost_modal, bool popup_open);

}  // namespace nv::kit
