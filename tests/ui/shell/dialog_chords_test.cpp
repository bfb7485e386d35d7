/*
 * Checks how a key with modifiers maps to dialog flags, and how noted presses collect until taken.
 * The mapping case passes values in and out; the other uses state shared by the note and take
 * functions, so it empties that state first.
 */
#include "ui/shell/dialog_chords.h"

#include <gtest/gtest.h>

#include "ui/shell/key_codes.h"

namespace nv {
namespace {

using kit::KeyMods;

TEST(DialogChords, WhichPressIsWhichChord) {
  struct Case {
    const char* what;
    int key;
    KeyMods mods;
    DialogChords want;
  } cases[] = {
      {"Ctrl+Shift+F", keys::kF, {.ctrl = true, .shift = true}, {.advanced = true}},
      {"Ctrl+F is the search box's", keys::kF, {.ctrl = true}, {}},
      {"Shift+F is typing", keys::kF, {.shift = true}, {}},
      {"Ctrl+P", keys::kP, {.ctrl = true}, {.preferences = true}},
      {"Ctrl+Shift+P", keys::kP, {.ctrl = true, .shift = true}, {.preferences = true}},
      {"Super+P", keys::kP, {.super = true}, {.preferences = true}},
      {"Ctrl+Alt+P belongs to the desktop", keys::kP, {.ctrl = true, .alt = true}, {}},
      {"P", keys::kP, {}, {}},
  };
  // F needs Ctrl and Shift together, while P accepts Ctrl or Super, with Shift making no
  // difference and Alt ruling it out.
  for (const Case& c : cases) EXPECT_EQ(dialog_chord_of(c.key, c.mods), c.want) << c.what;
}

TEST(DialogChords, NotedChordsAreTakenOnce) {
  (void)take_dialog_chords();
  note_dialog_chord(keys::kP, {.ctrl = true});  // from one window
  // Ctrl+A is no chord and must not erase the P noted before it.
  note_dialog_chord(keys::kA, {.ctrl = true});
  note_dialog_chord(keys::kF, {.ctrl = true, .shift = true});  // from another
  EXPECT_EQ(take_dialog_chords(), (DialogChords{.advanced = true, .preferences = true}));
  EXPECT_EQ(take_dialog_chords(), DialogChords{});
}

}  // namespace
}  // namespace nv
