#pragma once
// The window's keys, read once per frame by the frame update after the worker
// events and before the panels are drawn, so that what they change shows in
// the same frame. In this order:
//   1. the dialog chords, in every frame and from every native window
//      (shell/dialog_chords.h): Ctrl+Shift+F opens Advanced Search on its
//      Build tab, Ctrl+P opens Preferences when it is closed;
//   2. while Advanced Search, Preferences or the setup window is open,
//      nothing else;
//   3. Ctrl+H puts the focus in the search box and opens its recent searches;
//   4. while the search box has the focus, its keys and nothing else: Down
//      and Up walk the recent-searches list (Down opens it), Enter runs the
//      search (taking the highlighted entry first), Escape closes the list;
//   5. while a content search that the user started is pending, nothing
//      else;
//   6. Right expands and Left collapses the group of the current row (from a
//      location row, the group above it), unless a widget has the focus; the
//      frame's keys end there;
//   7. Ctrl+F puts the focus in the search box; F5 checks the index against
//      the disks (View > Refresh);
//   8. with rows: Down, Up, Page Down, Page Up (20 rows), Ctrl+Home and
//      Ctrl+End move the current row, Shift extends the selection from the
//      anchor; Enter opens the selection; Ctrl+C copies the full names (the
//      focused widget copies its own text instead); Ctrl+A selects every row.
// Every key that acts is taken from the frame's key layer, so the search
// box's text field, drawn later in the frame, never sees it.
//
// Enter, Ctrl+C, Ctrl+A, F5 and the chords give the same commands as the
// menu entries that show them (ui/window/commands.h), carried out by whoever
// runs the keyboard step.
//
// GUI thread only; no toolkit call: the focus and the frame's keys come in.

#include <functional>

#include "kit/input/frame_input.h"
#include "ui/shell/dialog_chords.h"
#include "ui/window/commands.h"

namespace nv {

struct MainApp;

// Who holds the keyboard focus at the start of the frame.
struct KeyFocus {
  bool search_box = false;
  bool any_widget = false;  // the search box or any other widget
};

// What the keys ask of the toolkit after the keys were handled.
struct KeyboardOutcome {
  bool release_search_box_focus = false;  // a move from a focused widget to the rows
};

using CommandRunner = std::function<void(const Command&)>;

// One frame's keys (see above). `chords` are the dialog chords noted since
// the last frame; `run` carries out a command.
KeyboardOutcome handle_keyboard(MainApp& app, kit::FrameInput& input, const KeyFocus& focus,
                                const DialogChords& chords, const CommandRunner& run);

}  // namespace nv
