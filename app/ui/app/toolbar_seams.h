#pragma once
// What the undo row needs from a part whose code comes later: undoing the
// last exclusion. Until it arrives the undo does nothing.
//
// GUI thread only.

#include "ui/app/app_host.h"

namespace nv {

struct MainApp;

void undo_exclusion(MainApp& app, AppHost& host);

}  // namespace nv
