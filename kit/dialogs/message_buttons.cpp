/*
 * Works out where the buttons of a row go and which one a key chooses, without a frame and without
 * keeping state. message_button_order sorts indices, message_button_placement turns them into a
 * walk from the trailing edge, and place_message_buttons follows that walk to get coordinates. The
 * button list is never reordered: results are indices into it or arrays parallel to it.
 */
#include "kit/dialogs/message_buttons.h"

#include <algorithm>

namespace nv::kit {

int button_order_key(ButtonKind kind) {
  switch (kind) {
    case ButtonKind::Extra: return 0;
    case ButtonKind::Secondary: return 1;
    case ButtonKind::Cancel: return 2;
    case ButtonKind::Accept: return 3;
  }
  // A value outside the enumerators sorts like a Secondary button.
  return 1;
}

std::vector<std::size_t> message_button_order(std::span<const MessageButton> buttons, bool right_to_left) {
  std::vector<std::size_t> order(buttons.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Accept, Cancel, Extra have the keys 3, 2, 0 and sort to the indices 2, 1, 0. The stable sort
  // matters for equal keys, whose order would otherwise be unspecified.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return button_order_key(buttons[a].kind) < button_order_key(buttons[b].kind);
  });
  if (right_to_left) std::reverse(order.begin(), order.end());
  return order;
}

std::vector<std::size_t> message_button_placement(std::span<const MessageButton> buttons, bool right_to_left) {
  std::vector<std::size_t> order = message_button_order(buttons, right_to_left);
  // The left-to-right box reverses the sorted list itself, so both directions
  // place from Accept to Extra.
  if (!right_to_left) std::reverse(order.begin(), order.end());
  return order;
}

float message_button_extra_gap(ButtonKind previous, ButtonKind current) {
  return (previous == ButtonKind::Extra) != (current == ButtonKind::Extra) ? 16.0f : 0.0f;
}

// `widths` needs an entry for every button. In a row from 0 to 380 with spacing 8, an Accept and
// an Extra button of 84 each get the left edges 296 and 188; mirrored, they get 0 and 108.
std::vector<float> place_message_buttons(std::span<const MessageButton> buttons, std::span<const float> widths,
                                         bool right_to_left, float row_left, float row_right, float spacing) {
  std::vector<float> left(buttons.size(), 0.0f);
  // `edge` is the trailing edge still free: it moves left in a left-to-right
  // box and right in a right-to-left one.
  float edge = right_to_left ? row_left : row_right;
  std::optional<ButtonKind> previous;
  for (std::size_t i : message_button_placement(buttons, right_to_left)) {
    // No gap before the first button, so it touches the row's edge.
    if (previous) {
      const float gap = spacing + message_button_extra_gap(*previous, buttons[i].kind);
      edge += right_to_left ? gap : -gap;
    }
    if (right_to_left) {
      left[i] = edge;
      edge += widths[i];
    } else {
      edge -= widths[i];
      left[i] = edge;
    }
    previous = buttons[i].kind;
  }
  return left;
}

std::vector<std::size_t> message_buttons_left_to_right(std::span<const MessageButton> buttons,
                                                       bool right_to_left) {
  std::vector<std::size_t> order = message_button_placement(buttons, right_to_left);
  // Left-to-right placement runs from the right, so it is turned round; the mirrored one already
  // runs from the left.
  if (!right_to_left) std::reverse(order.begin(), order.end());
  return order;
}

std::optional<std::size_t> resolve_message_keys(std::span<const MessageButton> buttons,
                                                std::optional<std::size_t> default_button, bool enter,
                                                bool escape) {
  // Searches in the owner's order, not in the order shown.
  auto first_of = [&](ButtonKind kind) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i].kind == kind) return i;
    return std::nullopt;
  };
  if (escape) {
    if (auto cancel = first_of(ButtonKind::Cancel)) return cancel;
    if (buttons.size() == 1) return 0;
    // Escape alone, with several buttons and no Cancel among them, chooses nothing and the box
    // stays up.
    if (!enter) return std::nullopt;
  }
  if (enter) {
    // A default past the end is ignored and the search goes on with Accept.
    if (default_button && *default_button < buttons.size()) return default_button;
    if (auto accept = first_of(ButtonKind::Accept)) return accept;
    if (buttons.size() == 1) return 0;
  }
  return std::nullopt;
}

bool message_box_takes_keys(bool button_clicked, bool topmost_modal, bool popup_open) {
  return !button_clicked && topmost_modal && !popup_open;
}

}  // namespace nv::kit
