#pragma once
// Holding back key releases that ImGui 1.86 would otherwise never see.
//
// ImGui 1.86 keeps only whether a key is down when a frame starts: a key
// pressed and released between two frames (a quick tap, or a key that the
// window system reports as press and release at once) reads as never pressed.
// A release of a key that was pressed since the last frame started is
// therefore held back and delivered after the next frame, so that frame sees
// the key down and the one after sees it up.
//
// One per window; GUI thread only.

#include <vector>

namespace nv {

struct KeyEvent {
  int key = 0;
  int scancode = 0;
  int mods = 0;
};

class KeyReleaseHold {
 public:
  // A frame started: keys pressed before now have been seen down.
  void frame_started() { pressed_.clear(); }
  // Records a press (before it is passed on).
  void pressed(int key) { pressed_.push_back(key); }
  // Whether a release must be held back; if so it is kept for take_held().
  bool hold_release(const KeyEvent& release);
  // The releases held back, in order; empty afterwards.
  std::vector<KeyEvent> take_held();

 private:
  std::vector<int> pressed_;
  std::vector<KeyEvent> held_;
};

}  // namespace nv
