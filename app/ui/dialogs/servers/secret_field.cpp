/*
 * A one-line entry field that edits a SecretText and shows a bullet for each character. Each call
 * of secret_field() reserves the box, lets a mouse click give or end focus, feeds this frame's
 * keyboard input to the secret while the field is active, and then draws the outcome, so a
 * keystroke is visible in its own frame. Editing happens only at the end of the secret: there is
 * no selection and no movable caret, and nothing here writes the secret to the clipboard.
 */
#include "ui/dialogs/servers/secret_field.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string.h>  // explicit_bzero

#include "kit/input/frame_input.h"
#include "ui/i18n/language.h"
#include "ui/text/bidi_widget_text.h"
#include "ui/widgets/labels.h"

namespace nv {

namespace {

constexpr std::string_view kBullet = "\u2022";

// One character as UTF-8 into `out`; its length (0 for what is no character).
std::size_t encode_utf8(char32_t c, char (&out)[4]) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  // Surrogates and values above U+10FFFF have no UTF-8 form. The test must come before the
  // three-byte branch, which would encode a surrogate like any other value.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  if (c < 0x10000) {
    // Four bits, then six and six: U+20AC becomes E2 82 AC.
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

bool type_char(SecretText& secret, char32_t c) {
  if (c < 0x20 || c == 0x7F) return false;  // control characters are never part of a secret
  char bytes[4];
  const std::size_t n = encode_utf8(c, bytes);
  // A length of 0 adds nothing and counts as no change.
  const bool added = n > 0 && secret.append(std::string_view(bytes, n));
  // explicit_bzero, because a compiler may drop a plain memset of a buffer that is not read again.
  explicit_bzero(bytes, sizeof bytes);
  return added;
}

// The clipboard's first line, added as far as it fits.
bool paste(SecretText& secret) {
  const char* clip = ImGui::GetClipboardText();
  if (clip == nullptr) return false;
  const std::string_view text(clip);
  // Without a line break find_first_of gives npos and the whole text is the line. "abc\r\n" gives
  // "abc"; a clipboard that starts with a line break adds nothing.
  const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
  return !line.empty() && secret.append(line);
}

void take_focus(ImGuiID id, ImGuiWindow* window) {
  // The active ID is what secret_field() tests before it reads keys; the focus ID moves ImGui's
  // keyboard navigation here as well.
  ImGui::SetActiveID(id, window);
  ImGui::SetFocusID(id, window);
  ImGui::FocusWindow(window);
}

// Presses and characters of this frame, in order; every key the field knows
// is taken, so no later reader (the window's Ctrl+C) acts on it.
bool take_keyboard(SecretText& secret) {
  const ImGuiIO& io = ImGui::GetIO();
  kit::FrameInput& input = kit::frame_input();
  const std::u32string_view typed = input.typed();
  const int backspace = io.KeyMap[ImGuiKey_Backspace];
  // Taken without effect: the caret stays behind the last character, so there is nowhere to move
  // and nothing ahead to delete.
  const int silent[] = {io.KeyMap[ImGuiKey_Delete], io.KeyMap[ImGuiKey_LeftArrow], io.KeyMap[ImGuiKey_RightArrow],
                        io.KeyMap[ImGuiKey_Home],   io.KeyMap[ImGuiKey_End]};
  // Taken without effect only together with Ctrl or Super; a plain a, c or x arrives as a typed
  // character.
  const int silent_with_command[] = {io.KeyMap[ImGuiKey_A], io.KeyMap[ImGuiKey_C], io.KeyMap[ImGuiKey_X]};
  const int v = io.KeyMap[ImGuiKey_V];
  bool changed = false;
  std::size_t typed_done = 0;
  // Adds the typed characters up to `end` and remembers the place, so each is added once however
  // often this is called.
  auto type_until = [&](std::size_t end) {
    for (; typed_done < std::min(end, typed.size()); ++typed_done) changed |= type_char(secret, typed[typed_done]);
  };
  for (std::size_t i = 0; i < input.presses().size(); ++i) {
    if (!input.press_available(i)) continue;
    const kit::KeyPress& p = input.presses()[i];
    // Characters typed before this press go in first. With "ab" typed and a backspace after the a,
    // the a is added and erased, then the b follows; adding all characters first would leave "a"
    // instead of "b".
    type_until(p.typed_before);
    // Alt is excluded because AltGr is often reported as Ctrl+Alt and types characters on many
    // layouts.
    const bool command = (p.mods.ctrl || p.mods.super) && !p.mods.alt;
    bool used = true;
    if (p.key == backspace) {
      // Asked before erasing: a backspace in an empty field is taken but is no change.
      changed |= !secret.empty();
      secret.erase_last_char();
    } else if (command && p.key == v) {
      changed |= paste(secret);
    } else if (std::find(std::begin(silent), std::end(silent), p.key) != std::end(silent)) {
    } else if (command &&
               std::find(std::begin(silent_with_command), std::end(silent_with_command), p.key) !=
                   std::end(silent_with_command)) {
    } else {
      // Other keys, such as Enter or Tab, stay available to later readers.
      used = false;
    }
    if (used && p.key >= 0) input.take_press(i);
  }
  // Characters typed after the last press, or all of them when there was none.
  type_until(typed.size());
  if (!typed.empty()) input.take_typed();
  return changed;
}

}  // namespace

std::string secret_bullets(const SecretText& secret) {
  std::string out;
  // Counts characters, not bytes, so a letter of several bytes still shows as one bullet.
  const std::size_t n = secret.char_count();
  out.reserve(n * kBullet.size());
  for (std::size_t i = 0; i < n; ++i) out += kBullet;
  return out;
}

SecretFieldResponse secret_field(const char* name, SecretText& secret, float width, std::string_view hint) {
  SecretFieldResponse out;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = g.Style;
  const ImGuiID id = window->GetID(name);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect bb(pos, ImVec2(pos.x + std::max(width, 1.0f), pos.y + ImGui::GetFontSize() + style.FramePadding.y * 2));
  ImGui::ItemSize(bb, style.FramePadding.y);
  // A field that is clipped away reads no keys, draws nothing and returns the default response.
  if (!ImGui::ItemAdd(bb, id)) return out;

  const bool hovered = ImGui::ItemHoverable(bb, id);
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
  // A press inside takes focus unless the field has it already; the branch below ends focus on a
  // press elsewhere.
  if (hovered && g.IO.MouseClicked[0]) {
    if (g.ActiveId != id) take_focus(id, window);
  } else if (g.ActiveId == id && g.IO.MouseClicked[0]) {
    ImGui::ClearActiveID();
  }
  if (g.ActiveId == id) {
    // ImGui drops an active item that is not kept alive during a frame.
    ImGui::KeepAliveID(id);
    // Lets other items react to the pointer while the button is up, though this field stays
    // active.
    g.ActiveIdAllowOverlap = !g.IO.MouseDown[0];
    // Keeps the left and right arrows from moving ImGui's navigation to a neighbouring item.
    g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right);
    g.ActiveIdNoClearOnFocusLoss = true;
    out.changed = take_keyboard(secret);
    if (out.changed) ImGui::MarkItemEdited(id);
  }
  out.focused = g.ActiveId == id;

  // The frame, the bullets from the starting edge, the caret after them.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGui::RenderNavHighlight(bb, id);
  ImGui::RenderFrame(bb.Min, bb.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true, style.FrameRounding);
  const float inner_left = bb.Min.x + style.FramePadding.x;
  const float inner_right = bb.Max.x - style.FramePadding.x;
  const float text_y = bb.Min.y + style.FramePadding.y;
  const bool rtl = ui_is_right_to_left();
  dl->PushClipRect(ImVec2(inner_left, bb.Min.y), ImVec2(inner_right, bb.Max.y), true);
  if (secret.empty() && !out.focused && !hint.empty()) {
    const WidgetText shown = elided_text(hint_text(hint), inner_right - inner_left);
    const float x = rtl ? inner_right - shown.size().x : inner_left;
    shown.draw(dl, ImVec2(x, text_y), ImGui::GetColorU32(ImGuiCol_TextDisabled));
  }
  const std::string bullets = secret_bullets(secret);
  const float bullets_width = ImGui::CalcTextSize(bullets.c_str()).x;
  // A secret longer than the field keeps its caret in view (every bullet looks alike).
  const float room = inner_right - inner_left - 1.0f;
  const bool overflow = bullets_width > room;
  // When the row overflows, its caret end is fixed to the field's edge. With inner edges 10 and
  // 111 the room is 100; bullets 130 wide start at 10 + 100 - 130 = -20 and end at 110, leaving
  // the last point for the caret. Right to left they start at 11 and run out on the right.
  const float bx = rtl ? (overflow ? inner_left + 1.0f : inner_right - bullets_width)
                       : (overflow ? inner_left + room - bullets_width : inner_left);
  dl->AddText(ImVec2(bx, text_y), ImGui::GetColorU32(ImGuiCol_Text), bullets.c_str());
  if (out.focused) {
    // The half point puts the line, one point wide, on the middle of a pixel column, so it is not
    // smeared over two.
    const float caret = std::floor(rtl ? bx : bx + bullets_width) + 0.5f;
    dl->AddLine(ImVec2(caret, bb.Min.y + style.FramePadding.y * 0.5f),
                ImVec2(caret, bb.Max.y - style.FramePadding.y * 0.5f), ImGui::GetColorU32(ImGuiCol_Text), 1.0f);
  }
  dl->PopClipRect();
  return out;
}

}  // namespace nv
