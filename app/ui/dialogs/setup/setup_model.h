#pragma once
// The setup window's state ("What should Nelvo Find index?"): the settings
// being chosen, the mounted drives offered, and whether this is the first-run
// setup. Today it is the least the frame update needs; the window's own code
// replaces it with its full model.
//
// Plain data; GUI thread.

#include <string>
#include <vector>

#include "core/settings/settings.h"

namespace nv {

struct IndexChoice {
  Settings settings;
  std::vector<std::string> drives;
  bool first_run = false;
};

}  // namespace nv
