#pragma once
// The window's side of exclusion changes: the answers of the exclusion
// workers, the "Exclude source root?" question and starting the update that
// brings the loaded index in line with new rules. These are seams until the
// exclusion requests are built: the events are taken and nothing visible
// happens; an update that ends still releases the live changes it held.
//
// GUI thread only.

#include <optional>
#include <string>

#include "ui/app/app_event.h"
#include "ui/app/app_host.h"

namespace nv {

struct MainApp;

void handle_exclusions_applied(MainApp& app, AppHost& host, const ExclusionsAppliedEvent& event);
void handle_exclusions_computed(MainApp& app, AppHost& host, ExclusionsComputedEvent event);

// Starts the exclusions update when one waits and the index is free; runs at
// the end of every frame.
void start_exclusions_update(MainApp& app, AppHost& host);

// The answer to the "Exclude source root?" question.
void confirm_exclusion(MainApp& app, AppHost& host, bool accepted);

}  // namespace nv
