/*
 * Gives callers a start function that does nothing when called.
 */
#include "ui/app/live_start.h"

#include "ui/app/main_app.h"

namespace nv {

void start_live_monitoring(MainApp&, AppHost&) {}

}  // namespace nv
