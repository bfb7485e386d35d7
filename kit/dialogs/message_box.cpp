/*
 * Draws a modal box in immediate mode and turns its clicks and keys into one answer per frame.
 * MessageBox::show opens the popup, centres it and runs message_box_body, which paints icon and
 * texts, measures and places the buttons, and reports a click as an index into the owner's list.
 * Enter and Escape are asked for only after the body reported no click, so a frame yields at most
 * one choice. What lasts between frames sits outside the box: the toolkit's popup entry and the
 * key reservations, both under the box's id.
 */
#include "kit/dialogs/message_box.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "kit/dialogs/bidi_paint.h"
#include "kit/input/frame_input.h"

namespace nv::kit {

namespace {

// Passed as the wrap width of button labels, so no width limit applies to them.
constexpr float kNoWrap = std::numeric_limits<float>::infinity();
constexpr float kIconSize = 44.0f;
constexpr float kIconGap = 12.0f;
constexpr float kTitleSize = 16.0f;
constexpr float kBoxMargin = 18.0f;
constexpr float kButtonMinWidth = 84.0f;
constexpr float kButtonMinHeight = 28.0f;

constexpr ImU32 kAccent = IM_COL32(2, 132, 199, 255);
constexpr ImU32 kAccentHovered = IM_COL32(14, 154, 223, 255);
// The pressed accent is the resting one at 85 % opacity.
constexpr ImU32 kAccentPressed = IM_COL32(2, 132, 199, 217);

// The body places every item itself: the toolkit's own layout flows only one
// way, and the box is mirrored as a whole.
void at(ImVec2 pos) { ImGui::SetCursorScreenPos(pos); }

// The body inside the frame: header with icon, title and message, then the
// buttons. Returns the index of a button clicked this frame.
std::optional<std::size_t> message_box_body(const MessageBox& box) {
  const bool rtl = !box.left_to_right;
  const ImGuiStyle& style = ImGui::GetStyle();
  // Kept because every placed item moves the cursor; all later positions are computed from this
  // one point.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float w = box.width;
  const float frame_h = ImGui::GetFrameHeight();

  // Header: the icon at the leading edge, the text column beside it.
  at({rtl ? origin.x + w - kIconSize : origin.x, origin.y});
  message_icon_widget(box.icon, kIconSize);

  // With the default width of 380 the column is 380 - 44 - 12 = 324 wide. Mirrored, it starts at
  // the origin and ends 12 before the icon, which then starts at 336.
  const float column_w = w - kIconSize - kIconGap;
  const float column_left = rtl ? origin.x : origin.x + kIconSize + kIconGap;
  at({column_left, origin.y});
  // The label returns the height it really took, so the message starts 4 below the title even when
  // the title wraps.
  const ImVec2 title_size =
      bidi_text_label(box.title, rtl, kTitleSize, message_title_colour(), /*align_right=*/rtl, column_w);
  at({column_left, origin.y + title_size.y + 4.0f});
  const ImVec2 text_size =
      bidi_text_label(box.text, rtl, ImGui::GetFontSize(), message_text_colour(), /*align_right=*/rtl, column_w);
  const float column_h = title_size.y + 4.0f + text_size.y;
  // A short text does not pull the buttons up beside the icon: a column of 33 still gives a header
  // of 44.
  const float header_h = std::max({kIconSize, frame_h, column_h});

  // Buttons, placed from the trailing edge.
  const float row_top = origin.y + header_h + 16.0f;
  // Indexed like box.buttons, which is what place_message_buttons expects.
  std::vector<float> widths;
  float row_h = frame_h;
  for (const MessageButton& b : box.buttons) {
    const ImVec2 size = bidi_text_button_size(b.label, rtl);
    widths.push_back(size.x);
    row_h = std::max(row_h, size.y);
  }
  const std::vector<float> left =
      place_message_buttons(box.buttons, widths, rtl, origin.x, origin.x + w, style.ItemSpacing.x);
  std::optional<std::size_t> clicked;
  // The buttons are submitted in placement order, Accept first, while `left`, the ids and the
  // result keep the owner's index.
  for (std::size_t i : message_button_placement(box.buttons, rtl)) {
    // A button lower than the row is centred in it: 28 in a row of 40 starts 6 below the row's
    // top.
    const float h = bidi_text_button_size(box.buttons[i].label, rtl).y;
    at({left[i], row_top + (row_h - h) * 0.5f});
    char id[32];
    // The index keeps the ids apart when two buttons share a label; the longest 64-bit index still
    // fits, with 8 + 20 characters and the terminator.
    std::snprintf(id, sizeof id, "##button%zu", i);
    // The loop goes on after a click, so the remaining buttons are still drawn in this frame.
    if (bidi_text_button(id, box.buttons[i].label, rtl, box.buttons[i].kind == ButtonKind::Accept)) clicked = i;
  }

  // The whole body as one item, so the frame fits around it.
  at(origin);
  ImGui::Dummy({w, header_h + 16.0f + row_h});
  return clicked;
}

}  // namespace

// The id is hashed once from the title given here. Assigning `title` later changes the text shown
// but not the id, so an open popup keeps its identity.
MessageBox::MessageBox(MessageIcon icon_kind, std::string_view title_text, std::string message,
                       std::vector<MessageButton> button_list)
    : title(title_text),
      text(std::move(message)),
      buttons(std::move(button_list)),
      id(ImHashStr(title_text.data(), title_text.size(), 0)),
      icon(icon_kind) {}

ImU32 message_title_colour() {
  // The strong text colour: the text's own, pushed all the way away from the
  // background it stands on.
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec4 text = style.Colors[ImGuiCol_Text];
  const ImVec4 bg = style.Colors[ImGuiCol_PopupBg];
  auto luminance = [](const ImVec4& c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; };
  // Only the two extremes come out, and a tie gives white. Light grey text of 0.9 on a background
  // of 0.1 becomes 1, dark text on a light background becomes 0.
  const float v = luminance(text) >= luminance(bg) ? 1.0f : 0.0f;
  // The text's own alpha is kept, and GetColorU32 multiplies in the style's global alpha, so the
  // title fades together with the message.
  return ImGui::GetColorU32(ImVec4(v, v, v, text.w));
}

ImU32 message_text_colour() { return ImGui::GetColorU32(ImGuiCol_Text); }

ImVec2 bidi_text_label(std::string_view text, bool right_to_left, float font_size, ImU32 colour, bool align_right,
                       float available_width) {
  const float wrap = std::max(available_width, 10.0f);
  const BidiTextLayout layout = layout_bidi_text(text, right_to_left, font_for_size(font_size, text), font_size, wrap);
  // A line that comes out wider than the wrap width counts as the wrap width. The shift below
  // therefore never goes negative and a right-aligned text never starts left of its column.
  const float w = std::min(layout.width, wrap);
  ImVec2 pos = ImGui::GetCursorScreenPos();
  // With a wrap width of 324 and a text 200 wide, the text starts 124 further right.
  if (align_right) pos.x += wrap - w;
  ImGui::SetCursorScreenPos(pos);
  // The item must come directly before the visibility test, which asks about the last item
  // submitted. A clipped text is not painted but still takes its space and returns its size.
  ImGui::Dummy({w, layout.height});
  if (ImGui::IsItemVisible())
    paint_bidi_text(layout, ImGui::GetWindowDrawList(), pos.x, pos.y, pos.x + w,
                    align_right ? TextAlign::right : TextAlign::left, colour);
  return {w, layout.height};
}

// Lays the label out with the same font, size and wrap width as bidi_text_button, so the size
// measured for the row is the one the button takes. With a horizontal padding of 4, a label 60
// wide gives 68 and is raised to 84, while one 100 wide gives 108.
ImVec2 bidi_text_button_size(std::string_view label, bool right_to_left) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const BidiTextLayout layout = layout_bidi_text(label, right_to_left, ImGui::GetFont(), ImGui::GetFontSize(), kNoWrap);
  return {std::max({kButtonMinWidth, layout.width + 2.0f * style.FramePadding.x, 0.0f}),
          std::max({kButtonMinHeight, layout.height + 2.0f * style.FramePadding.y, ImGui::GetFrameHeight()})};
}

bool bidi_text_button(const char* id, std::string_view label, bool right_to_left, bool accent) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const BidiTextLayout layout = layout_bidi_text(label, right_to_left, ImGui::GetFont(), ImGui::GetFontSize(), kNoWrap);
  const ImVec2 size = bidi_text_button_size(label, right_to_left);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  // The toolkit handles click, hold and keyboard activation here and the look is painted
  // afterwards. InvisibleButton needs a size that is not zero, which the minimum width and height
  // guarantee.
  const bool clicked = ImGui::InvisibleButton(id, size);
  // Skips only the painting; the click result still goes back to the caller.
  if (!ImGui::IsItemVisible()) return clicked;

  const bool hovered = ImGui::IsItemHovered();
  // An item is also active while a key holds it, so the mouse test limits the pressed look to the
  // mouse. Pressed is tested before hovered below and wins when both hold.
  const bool pressed = ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left);
  const ImRect rect(min, {min.x + size.x, min.y + size.y});
  ImDrawList* painter = ImGui::GetWindowDrawList();
  ImU32 text_colour;
  if (accent) {
    painter->AddRectFilled(rect.Min, rect.Max, pressed ? kAccentPressed : hovered ? kAccentHovered : kAccent,
                           style.FrameRounding);
    text_colour = IM_COL32(255, 255, 255, 255);
  } else {
    const ImGuiCol fill = pressed ? ImGuiCol_ButtonActive : hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button;
    painter->AddRectFilled(rect.Min, rect.Max, ImGui::GetColorU32(fill), style.FrameRounding);
    // The outline is at least 1 thick, even in a style whose frames have no border.
    painter->AddRect(rect.Min, rect.Max, ImGui::GetColorU32(ImGuiCol_Border), style.FrameRounding, 0,
                     std::max(style.FrameBorderSize, 1.0f));
    text_colour = ImGui::GetColorU32(ImGuiCol_Text);
  }
  // Comes after the fill, which would otherwise cover the keyboard focus outline.
  ImGui::RenderNavHighlight(rect, ImGui::GetItemID());
  const float cx = (rect.Min.x + rect.Max.x) * 0.5f;
  const float cy = (rect.Min.y + rect.Max.y) * 0.5f;
  paint_bidi_text(layout, painter, cx - layout.width * 0.5f, cy - layout.height * 0.5f, cx + layout.width * 0.5f,
                  TextAlign::centre, text_colour);
  return clicked;
}

// Begin, body, keys and EndPopup run in this order on every call. The owner must stop calling once
// a choice is returned, because the next call would find the popup closed and open it again.
MessageChoice MessageBox::show() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // The backdrop: black at alpha 100 over the whole window, catching every
  // click so that nothing below reacts; a click on it does nothing.
  ImGui::GetStyle().Colors[ImGuiCol_ModalWindowDimBg] = ImVec4(0.0f, 0.0f, 0.0f, 100.0f / 255.0f);
  // Begin with the Popup flag attaches the window to an entry of the open popup stack, so the
  // entry has to exist before it.
  if (!ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) ImGui::OpenPopupEx(id, ImGuiPopupFlags_None);

  // Applied every frame with the pivot in the middle, so the box stays centred when its automatic
  // size changes.
  ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kBoxMargin, kBoxMargin));
  char name[40];
  // Built from the id and not from the title, so a title of any length fits the buffer.
  std::snprintf(name, sizeof name, "##nv_message_box_%08X", id);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_Popup | ImGuiWindowFlags_Modal | ImGuiWindowFlags_NoTitleBar |
                                      ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                      ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoScrollbar;
  const bool open = ImGui::Begin(name, nullptr, kFlags);
  // Begin has already read the padding, so it is popped here, before the two paths part.
  ImGui::PopStyleVar();
  // Begin needs its end call even when it returns false. No body was drawn, so another frame is
  // asked for.
  if (!open) {
    ImGui::EndPopup();
    return {.wants_frame = true};
  }

  std::optional<std::size_t> choice = message_box_body(*this);
  const bool clicked = choice.has_value();

  ImGuiWindow* me = ImGui::GetCurrentWindow();
  // With several modals stacked, only the uppermost one may answer to keys.
  const bool topmost = ImGui::GetTopMostPopupModal() == me;
  // The last entry of the stack is the popup opened most recently; if it is another window, the
  // keys belong to that one. An empty stack counts the same way and also keeps back() from being
  // called on it.
  const bool popup_over = g.OpenPopupStack.Size == 0 || g.OpenPopupStack.back().Window != me;
  if (message_box_takes_keys(clicked, topmost, popup_over)) {
    const ImGuiIO& io = ImGui::GetIO();
    FrameInput& input = frame_input();
    const int enter_keys[] = {io.KeyMap[ImGuiKey_Enter], io.KeyMap[ImGuiKey_KeyPadEnter]};
    const int escape_key = io.KeyMap[ImGuiKey_Escape];
    bool enter = false;
    // The |= does not short-circuit, so both Enter keys are taken even when the first was already
    // pressed.
    for (int key : enter_keys) enter |= input.take(key, kWithoutCommand, id);
    // Escape is taken even after an Enter, because resolve_message_keys has to see both to rank
    // them.
    const bool escape = input.take(escape_key, kWithoutCommand, id);
    choice = resolve_message_keys(buttons, default_button, enter, escape);
    // Reserved only while the box stays up. After a choice nothing is held back, and the keys are
    // free again in the next frame.
    if (!choice) {
      for (int key : enter_keys) input.reserve_next_frame(key, kWithoutCommand, id);
      input.reserve_next_frame(escape_key, kWithoutCommand, id);
    }
  }
  // Has to run before EndPopup, since it closes the popup currently being submitted.
  if (choice) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  if (!choice) return {.wants_frame = g.DimBgRatio < 1.0f};
  // The index is in range on both paths: a click comes from the placement of these buttons, and
  // resolve_message_keys checks the default against their count.
  return {*choice, static_cast<std::uint8_t>(buttons[*choice].kind)};
}

}  // namespace nv::kit
