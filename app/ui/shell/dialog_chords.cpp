/*
 * Recognises the dialog chords and gathers them in one static record until they are taken;
 * repeated presses before that merge into one.
 */
#include "ui/shell/dialog_chords.h"

#include "ui/shell/key_codes.h"

namespace nv {

namespace {

DialogChords& noted() {
  static DialogChords chords;
  return chords;
}

}  // namespace

DialogChords dialog_chord_of(int key, const kit::KeyMods& mods) {
  DialogChords c;
  if (!(mods.ctrl || mods.super) || mods.alt) return c;
  c.advanced = key == keys::kF && mods.shift;
  c.preferences = key == keys::kP;
  return c;
}

void note_dialog_chord(int key, const kit::KeyMods& mods) {
  const DialogChords c = dialog_chord_of(key, mods);
  // Or-ing keeps a chord noted earlier when another key follows.
  noted().advanced |= c.advanced;
  noted().preferences |= c.preferences;
}

DialogChords take_dialog_chords() {
  DialogChords taken = noted();
  noted() = {};
  return taken;
}

}  // namespace nv
