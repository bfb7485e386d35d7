#pragma once
// A single-line text field drawn over the program's own text layer: the text
// is laid out every frame (`layout_text_galley`), so Arabic shows joined and
// right to left while it is edited, and the cursor and the selection move over
// the laid-out glyphs (text_edit.h holds the editing model).
//
// Dear ImGui 1.86's InputText cannot take a layout routine, hence this field.
// It behaves as ImGui's own: it holds the keyboard focus as ImGui's active
// item (so ImGui's keyboard navigation leaves the arrows, Home, End and Escape
// to it), loses it on a click anywhere outside it (except inside `companion`,
// a window of its own such as a drop-down list under it) or when another item
// takes the focus.
//
// With `leave_on_enter`, Enter (or the keypad's Enter) while the field holds
// the focus is taken and the field gives the focus up; the response then says
// `entered` (it lost the focus in a frame in which Enter was pressed), which
// is how a dialog's entry field commits what was typed.
//
// A hint is drawn in the weak text colour while the text is empty and the
// field does not hold the focus, shortened with "…" to the inner width (as a
// path with `hint_is_path`, so folders read left to right in either language).
//
// Keys: typing, Backspace, Delete, Left, Right, Home, End (Shift extends the
// selection), Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V through the clipboard; a click
// places the cursor, Shift+click and dragging select, a double click selects a
// word. Keys and typed characters are read in the order they came from the
// kit's per-frame input (kit/input/frame_input.h) and taken from it, so no
// later reader of the frame acts on them; keys that an earlier reader took
// (the window's Enter, Escape, Up and Down) never reach the field.
//
// Thread safety: GUI thread, inside a frame. The field's cursor, selection and
// scroll are kept per ImGui context and id.

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>

namespace nv {

struct TextFieldOptions {
  float width = 0;              // of the whole field, frame included
  bool take_focus = false;      // take the keyboard focus in this frame
  // A rectangle whose clicks do not take the focus away (the list under it).
  std::optional<ImRect> companion;
  std::string_view hint;        // shown while empty and unfocused (already translated)
  bool hint_is_path = false;    // the hint is a path: laid out and shortened as one
  bool leave_on_enter = false;  // Enter gives up the focus and reports `entered`
};

struct TextFieldResponse {
  bool changed = false;       // the text was edited in this frame
  bool focused = false;       // holds the keyboard focus after this frame
  bool lost_focus = false;    // held it before this frame and not after
  bool entered = false;       // lost it through Enter in this frame (`leave_on_enter`)
  bool hovered = false;
  ImVec2 min{}, max{};
};

// The field `id` editing `text`. When the text was changed from outside since
// the last frame, the cursor goes to its end.
TextFieldResponse text_field(const char* id, std::string& text, const TextFieldOptions& options);

// Whether the field `id` of the current window holds the keyboard focus.
bool text_field_has_focus(ImGuiID id);

// Gives up the focus when the field `id` holds it.
void release_text_field_focus(ImGuiID id);

}  // namespace nv
