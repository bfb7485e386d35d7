#include "ui/widgets/text_field.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "core/base/unicode.h"
#include "kit/input/frame_input.h"
#include "ui/i18n/language.h"
#include "ui/text/bidi_paragraph.h"
#include "ui/text/bidi_widget_text.h"
#include "ui/text/galley_draw.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/path_label.h"
#include "ui/widgets/text_edit.h"

namespace nv {

namespace {

// What the field keeps between frames.
struct FieldState {
  TextCursor cursor;
  std::string known_text;      // the text as the field left it last frame
  float view_left = 0;         // galley x at the inner left edge
  bool dragging = false;       // a press inside the field is held
  // The laid-out text of `layout_text`, kept while it does not change.
  std::string layout_text;
  ImFont* layout_font = nullptr;
  float layout_size = 0;
  std::shared_ptr<const TextGalley> galley;
  CaretLine line;
  bool line_rtl = false;
};

std::map<std::pair<ImGuiContext*, ImGuiID>, FieldState>& field_states() {
  static std::map<std::pair<ImGuiContext*, ImGuiID>, FieldState> states;
  return states;
}

// Lays the text out (cached) and derives where every character stands.
void lay_out(FieldState& st, const std::string& text) {
  const TextFormat format = style_format(TextStyle::kBody);
  if (st.galley && st.layout_text == text && st.layout_font == format.font && st.layout_size == format.size) return;
  WidgetText laid = layout_text_galley(text);
  if (!laid.laid_out()) {
    // Text that needs no bidirectional layout still gets a galley: one glyph
    // per character is what the cursor walks.
    laid.galley = std::make_shared<const TextGalley>(
        lay_out_with_format(laid.format, text, /*prefer_rtl=*/false, kNoWrap, laid.policy));
  }
  st.galley = laid.galley;
  st.layout_text = text;
  st.layout_font = format.font;
  st.layout_size = format.size;

  // Directions from the same algorithm the layout used (the base direction
  // from the text itself).
  std::vector<LineChar> chars = decode_line(text, 0);
  std::vector<std::uint8_t> levels;
  bool rtl = ui_is_right_to_left();
  if (!chars.empty()) {
    BidiParagraph para(chars, /*prefer_rtl=*/false, laid.policy);
    levels = para.row_levels(0, chars.size());
    rtl = para.right_to_left();
  }
  std::vector<CaretGlyph> glyphs;
  for (const GalleyRow& row : st.galley->rows) {
    for (std::size_t i = 0; i < row.glyphs.size(); ++i) {
      const PlacedGlyph& g = row.glyphs[i];
      CaretGlyph c;
      c.byte = g.byte;
      c.next = i + 1 < row.glyphs.size() ? row.glyphs[i + 1].byte : row.end;
      c.left = g.x;
      c.right = g.x + g.advance;
      auto it = std::lower_bound(chars.begin(), chars.end(), g.byte,
                                 [](const LineChar& ch, std::size_t b) { return ch.byte < b; });
      if (it != chars.end() && it->byte == g.byte) c.rtl = (levels[it - chars.begin()] & 1) != 0;
      glyphs.push_back(c);
    }
  }
  st.line = CaretLine(std::move(glyphs), text.size(), rtl);
  st.line_rtl = rtl;
}

void take_focus(ImGuiID id, ImGuiWindow* window) {
  ImGui::SetActiveID(id, window);
  ImGui::SetFocusID(id, window);
  ImGui::FocusWindow(window);
}

std::string utf8_of(std::u32string_view chars) {
  std::string out;
  for (char32_t c : chars) append_utf8(out, c);
  return out;
}

struct KeyCodes {
  int backspace, del, left, right, home, end, a, c, x, v, enter, keypad_enter;
};

KeyCodes key_codes() {
  const ImGuiIO& io = ImGui::GetIO();
  return {io.KeyMap[ImGuiKey_Backspace], io.KeyMap[ImGuiKey_Delete], io.KeyMap[ImGuiKey_LeftArrow],
          io.KeyMap[ImGuiKey_RightArrow], io.KeyMap[ImGuiKey_Home],  io.KeyMap[ImGuiKey_End],
          io.KeyMap[ImGuiKey_A],          io.KeyMap[ImGuiKey_C],      io.KeyMap[ImGuiKey_X],
          io.KeyMap[ImGuiKey_V],          io.KeyMap[ImGuiKey_Enter],  io.KeyMap[ImGuiKey_KeyPadEnter]};
}

// Applies one key; returns whether the text changed. Keys the field does not
// know are left for others.
bool apply_key(const kit::KeyPress& p, const KeyCodes& k, std::string& text, FieldState& st, bool& used) {
  TextCursor& c = st.cursor;
  const bool command = p.mods.ctrl || p.mods.super;
  used = true;
  auto move_to = [&](std::size_t pos) {
    c.cursor = pos;
    if (!p.mods.shift) c.anchor = pos;
  };
  if (p.key == k.backspace && p.key >= 0) return delete_backward(text, c);
  if (p.key == k.del && p.key >= 0) return delete_forward(text, c);
  if (p.key == k.left && p.key >= 0) {
    if (c.has_selection() && !p.mods.shift) {
      // Collapse to the selection's left end on the screen.
      const bool start_left = st.line.caret_x(c.sel_start()) <= st.line.caret_x(c.sel_end());
      move_to(start_left ? c.sel_start() : c.sel_end());
    } else {
      move_to(st.line.move_left(c.cursor));
    }
    return false;
  }
  if (p.key == k.right && p.key >= 0) {
    if (c.has_selection() && !p.mods.shift) {
      const bool start_left = st.line.caret_x(c.sel_start()) <= st.line.caret_x(c.sel_end());
      move_to(start_left ? c.sel_end() : c.sel_start());
    } else {
      move_to(st.line.move_right(c.cursor));
    }
    return false;
  }
  if (p.key == k.home && p.key >= 0) {
    move_to(0);
    return false;
  }
  if (p.key == k.end && p.key >= 0) {
    move_to(text.size());
    return false;
  }
  if (command && !p.mods.alt) {
    if (p.key == k.a) {
      c.anchor = 0;
      c.cursor = text.size();
      return false;
    }
    if (p.key == k.c || p.key == k.x) {
      if (c.has_selection()) ImGui::SetClipboardText(selected_text(text, c).c_str());
      return p.key == k.x && c.has_selection() && insert_text(text, c, {});
    }
    if (p.key == k.v) {
      const char* clip = ImGui::GetClipboardText();
      return clip != nullptr && insert_text(text, c, clip);
    }
  }
  used = false;
  return false;
}

// Types the characters of [from, to) of the frame's typed text.
bool type_chars(std::u32string_view typed, std::size_t from, std::size_t to, std::string& text, FieldState& st) {
  if (from >= to) return false;
  return insert_text(text, st.cursor, utf8_of(typed.substr(from, to - from)));
}

// Focus by click (a double click selects a word, a press starts a drag), by
// request, or lost by a click elsewhere.
void take_pointer(ImGuiID id, ImGuiWindow* window, const std::string& text, FieldState& st,
                  const TextFieldOptions& options, bool hovered, float galley_x_of_mouse) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiIO& io = g.IO;
  const bool clicked_here = hovered && io.MouseClicked[0];
  if (options.take_focus && g.ActiveId != id) take_focus(id, window);
  if (clicked_here) {
    if (g.ActiveId != id) take_focus(id, window);
    const std::size_t at = st.line.hit(galley_x_of_mouse);
    if (io.MouseDoubleClicked[0]) {
      const ByteRange word = word_at(text, at);
      st.cursor = TextCursor{word.end, word.start};
      st.dragging = false;
    } else {
      st.cursor.cursor = at;
      if (!io.KeyShift) st.cursor.anchor = at;
      st.dragging = true;
    }
  } else if (g.ActiveId == id && io.MouseClicked[0] &&
             !(options.companion && options.companion->Contains(io.MousePos))) {
    ImGui::ClearActiveID();
  }
  if (!io.MouseDown[0]) st.dragging = false;
}

// Like ImGui's own text fields: other items may be hovered, ImGui's keyboard
// navigation leaves these keys to the field, and a click on a window of ours
// (the list under it) does not drop the focus by itself. The entries of the
// companion take their clicks while the field keeps the focus around them.
void hold_focus(ImGuiID id, const TextFieldOptions& options) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiIO& io = g.IO;
  ImGui::KeepAliveID(id);
  g.ActiveIdAllowOverlap = !io.MouseDown[0] || (options.companion && options.companion->Contains(io.MousePos));
  g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right) | (1 << ImGuiDir_Up) |
                               (1 << ImGuiDir_Down);
  g.ActiveIdUsingNavInputMask |= (1 << ImGuiNavInput_Cancel);
  g.ActiveIdUsingKeyInputMask |= (static_cast<ImU64>(1) << ImGuiKey_Home) |
                                 (static_cast<ImU64>(1) << ImGuiKey_End);
  g.ActiveIdNoClearOnFocusLoss = true;
}

bool is_enter(int key, const KeyCodes& k) {
  return key >= 0 && (key == k.enter || key == k.keypad_enter);
}

// Keys and characters of this frame, in the order they came; returns whether
// the text changed. With `leave_on_enter`, an Enter ends the reading (what
// came after it is left for others) and sets `entered`.
bool take_keyboard(std::string& text, FieldState& st, bool leave_on_enter, bool& entered) {
  bool changed = false;
  kit::FrameInput& input = kit::frame_input();
  const std::u32string_view typed = input.typed();
  const KeyCodes codes = key_codes();
  std::size_t typed_done = 0;
  for (std::size_t i = 0; i < input.presses().size(); ++i) {
    if (!input.press_available(i)) continue;
    const kit::KeyPress& p = input.presses()[i];
    const std::size_t before = std::min(p.typed_before, typed.size());
    if (type_chars(typed, typed_done, before, text, st)) {
      changed = true;
      lay_out(st, text);
    }
    typed_done = std::max(typed_done, before);
    if (leave_on_enter && is_enter(p.key, codes)) {
      input.take_press(i);
      entered = true;
      break;
    }
    bool used = false;
    if (apply_key(p, codes, text, st, used)) {
      changed = true;
      lay_out(st, text);
    }
    if (used) input.take_press(i);
  }
  if (!entered && type_chars(typed, typed_done, typed.size(), text, st)) changed = true;
  if (!typed.empty()) input.take_typed();
  return changed;
}

// Keep the cursor in view; text shorter than the field sits at the end its
// direction starts from.
void keep_cursor_in_view(FieldState& st, float inner_width) {
  const float text_width = st.line.width();
  if (text_width <= inner_width) {
    st.view_left = st.line_rtl ? text_width - inner_width : 0.0f;
  } else {
    const float caret = st.line.caret_x(st.cursor.cursor);
    if (caret < st.view_left) st.view_left = caret;
    if (caret > st.view_left + inner_width - 1.0f) st.view_left = caret - inner_width + 1.0f;
    st.view_left = std::clamp(st.view_left, 0.0f, text_width - inner_width + 1.0f);
  }
}

// The frame, the selection, the text and the caret.
void draw_field(ImGuiID id, const ImRect& bb, float inner_left, float inner_width, const FieldState& st,
                bool focused) {
  const ImGuiStyle& style = ImGui::GetStyle();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGui::RenderNavHighlight(bb, id);
  ImGui::RenderFrame(bb.Min, bb.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true, style.FrameRounding);
  const ImVec2 clip_min(inner_left, bb.Min.y);
  const ImVec2 clip_max(inner_left + inner_width, bb.Max.y);
  dl->PushClipRect(clip_min, clip_max, true);
  const float origin_x = inner_left - st.view_left;
  const float row_height = st.galley->rows.empty() ? ImGui::GetFontSize() : st.galley->rows[0].height;
  const float text_y = bb.Min.y + std::floor((bb.GetHeight() - row_height) * 0.5f) + 1.0f;
  if (focused && st.cursor.has_selection()) {
    const ImU32 sel = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
    for (const auto& [l, r] : st.line.spans(st.cursor.sel_start(), st.cursor.sel_end())) {
      dl->AddRectFilled(ImVec2(origin_x + l, bb.Min.y + style.FramePadding.y * 0.5f),
                        ImVec2(origin_x + r, bb.Max.y - style.FramePadding.y * 0.5f), sel);
    }
  }
  const TextFormat format = style_format(TextStyle::kBody);
  draw_galley(dl, format.font, format.size, ImVec2(origin_x, text_y), format.color, *st.galley);
  if (focused) {
    const float x = std::floor(origin_x + st.line.caret_x(st.cursor.cursor)) + 0.5f;
    dl->AddLine(ImVec2(x, bb.Min.y + style.FramePadding.y * 0.5f), ImVec2(x, bb.Max.y - style.FramePadding.y * 0.5f),
                ImGui::GetColorU32(ImGuiCol_Text), 1.0f);
  }
  dl->PopClipRect();
}

// The hint inside the empty field, at the end its reading starts from.
void draw_hint(const ImRect& bb, float inner_left, float inner_width, const TextFieldOptions& options) {
  const ImU32 color = ImGui::GetColorU32(ImGuiCol_TextDisabled);
  const WidgetText shown = options.hint_is_path ? fitted_path_text(options.hint, color, inner_width)
                                                : elided_text(hint_text(options.hint), inner_width);
  const float x = ui_is_right_to_left() ? inner_left + inner_width - shown.size().x : inner_left;
  shown.draw(ImGui::GetWindowDrawList(), ImVec2(x, bb.Min.y + ImGui::GetStyle().FramePadding.y), color);
}

}  // namespace

TextFieldResponse text_field(const char* name, std::string& text, const TextFieldOptions& options) {
  TextFieldResponse out;
  ImGuiContext& g = *ImGui::GetCurrentContext();
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = g.Style;
  const ImGuiID id = window->GetID(name);
  FieldState& st = field_states()[{&g, id}];

  const ImVec2 pos = window->DC.CursorPos;
  const float height = ImGui::GetFontSize() + style.FramePadding.y * 2.0f;
  const ImRect bb(pos, ImVec2(pos.x + std::max(options.width, 1.0f), pos.y + height));
  ImGui::ItemSize(bb, style.FramePadding.y);
  if (!ImGui::ItemAdd(bb, id)) return out;
  out.min = bb.Min;
  out.max = bb.Max;

  const bool was_focused = g.ActiveId == id;
  const ImGuiIO& io = g.IO;
  out.hovered = ImGui::ItemHoverable(bb, id);
  if (out.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);

  // A text set from outside (a recent search picked): the cursor goes to its end.
  if (text != st.known_text) st.cursor = TextCursor{text.size(), text.size()};
  lay_out(st, text);

  const float inner_left = bb.Min.x + style.FramePadding.x;
  const float inner_width = std::max(1.0f, bb.GetWidth() - 2.0f * style.FramePadding.x);
  const float galley_x_of_mouse = io.MousePos.x - inner_left + st.view_left;
  take_pointer(id, window, text, st, options, out.hovered, galley_x_of_mouse);

  if (g.ActiveId == id) {
    hold_focus(id, options);
    if (st.dragging && io.MouseDown[0] && !io.MouseClicked[0]) st.cursor.cursor = st.line.hit(galley_x_of_mouse);
    bool entered = false;
    out.changed = take_keyboard(text, st, options.leave_on_enter, entered);
    if (out.changed) {
      lay_out(st, text);
      ImGui::MarkItemEdited(id);
    }
    if (entered) {
      ImGui::ClearActiveID();
      out.entered = true;
    }
  }
  const bool focused = g.ActiveId == id;
  out.focused = focused;
  out.lost_focus = was_focused && !focused;
  st.known_text = text;

  keep_cursor_in_view(st, inner_width);
  draw_field(id, bb, inner_left, inner_width, st, focused);
  if (text.empty() && !focused && !options.hint.empty()) draw_hint(bb, inner_left, inner_width, options);
  return out;
}

bool text_field_has_focus(ImGuiID id) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  return g != nullptr && id != 0 && g->ActiveId == id;
}

void release_text_field_focus(ImGuiID id) {
  if (text_field_has_focus(id)) ImGui::ClearActiveID();
}

}  // namespace nv
