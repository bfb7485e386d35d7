#pragma once
// The pending "Exclude source root?" question and the exclusion it guards
// (ui/indexing/exclusion_updates.h asks it; its frame step answers it).
//
// Plain data; GUI thread.

#include <string>

#include "core/settings/settings.h"
#include "kit/dialogs/message_box.h"

namespace nv {

struct ExclusionConfirm {
  kit::MessageBox box;
  Settings settings;
  std::string description;
};

}  // namespace nv
