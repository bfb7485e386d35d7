#pragma once
// Small questions the frame update and the keyboard ask of the toolkit's input
// and focus state: whether a widget holds the keyboard focus, and whether a
// drag-out that waits for its files must be given up.
//
// The search box's own focus questions live with the search row
// (ui/panels/search_row.h); the results table keeps its own press memory and
// press offset for drag-outs (ui/table/table_pointer.h).
//
// Thread safety: GUI thread, inside a frame of the toolkit context in
// question; the pure forms anywhere.

namespace nv {

// Whether any widget holds the keyboard focus (a text field being edited, or
// a widget held down by the pointer). False without a toolkit context.
bool any_widget_has_focus();

// What decides whether a drag-out that waits for its prepared files is given up.
struct DragWaitInput {
  bool primary_down = false;      // the primary pointer button is held
  bool primary_released = false;  // a release of it arrived in this frame
  bool escape_pressed = false;
  bool close_requested = false;   // the window system asked the main window to close
};

// Any one of: the primary button is not held, it was released in this frame,
// Escape was pressed in this frame, or the main window is closing.
bool drag_wait_cancelled(const DragWaitInput& in);

// The same over the current toolkit context and its key layer; `close_requested`
// comes from the window.
bool drag_wait_cancelled(bool close_requested);

}  // namespace nv
