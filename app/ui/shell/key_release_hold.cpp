#include "ui/shell/key_release_hold.h"

#include <algorithm>
#include <utility>

namespace nv {

bool KeyReleaseHold::hold_release(const KeyEvent& release) {
  // A later release of a key whose first release is already held must wait
  // too, or the two would be delivered out of order.
  const bool already_held = std::any_of(held_.begin(), held_.end(),
                                        [&](const KeyEvent& e) { return e.key == release.key; });
  if (!already_held && std::find(pressed_.begin(), pressed_.end(), release.key) == pressed_.end()) return false;
  held_.push_back(release);
  return true;
}

std::vector<KeyEvent> KeyReleaseHold::take_held() { return std::exchange(held_, {}); }

}  // namespace nv
