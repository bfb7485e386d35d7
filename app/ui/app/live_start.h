#pragma once
// Starting live monitoring of the indexed folders: after the saved index is
// loaded with nothing to index, after every index job and change check, after
// an exclusion update and when indexing resumes. A start reports the stop flag
// of its new watch on `live_status`, which the frame takes (worker_events.h).
//
// The watching itself is not built yet: a start does nothing and leaves
// `live_status` and `live_stop` as they are.
//
// GUI thread only.

#include "ui/app/app_host.h"

namespace nv {

struct MainApp;

void start_live_monitoring(MainApp& app, AppHost& host);

}  // namespace nv
