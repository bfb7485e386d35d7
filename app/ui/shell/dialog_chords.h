#pragma once
// The two chords that open dialogs from anywhere in the program: Ctrl+Shift+F
// (Advanced Search) and Ctrl+P (Preferences, with or without Shift).
//
// The dialogs are native windows of their own, each with its own toolkit
// context and key layer, so the main window's frame never sees a key pressed
// while one of them has the focus. The key callback of every native window
// (window_surface.cpp) therefore notes the chords here as they come, and the
// main window's keyboard step takes them once per frame, whichever window
// they were pressed in. A held key's repeats count as presses, as everywhere.
//
// Thread safety: GUI thread only (GLFW delivers key callbacks on the thread
// that polls events, which is the GUI thread). The noted chords are one
// process-wide record; `take_dialog_chords` empties it, and tests reset it by
// taking.

#include "kit/input/frame_input.h"

namespace nv {

struct DialogChords {
  bool advanced = false;     // Ctrl+Shift+F
  bool preferences = false;  // Ctrl+P, Shift or not
  bool any() const { return advanced || preferences; }
  bool operator==(const DialogChords&) const = default;
};

// Which chord one key press is (Ctrl or Super as the command key; Alt
// excludes both, so that Alt chords stay the desktop's).
DialogChords dialog_chord_of(int key, const kit::KeyMods& mods);

// A press or repeat from a native window's key callback.
void note_dialog_chord(int key, const kit::KeyMods& mods);

// The chords noted since the last call; the record is empty afterwards.
DialogChords take_dialog_chords();

}  // namespace nv
