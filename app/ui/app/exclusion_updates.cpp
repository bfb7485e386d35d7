/*
 * Ends an exclusion update by clearing the flag that makes start_indexing refuse to run; the other
 * handlers have empty bodies.
 */
#include "ui/app/exclusion_updates.h"

#include "ui/app/main_app.h"

namespace nv {

void handle_exclusions_applied(MainApp& app, AppHost&, const ExclusionsAppliedEvent&) {
  app.window.exclusion_update_running = false;
}

void handle_exclusions_computed(MainApp&, AppHost&, ExclusionsComputedEvent) {}

void start_exclusions_update(MainApp&, AppHost&) {}

void confirm_exclusion(MainApp&, AppHost&, bool) {}

}  // namespace nv
