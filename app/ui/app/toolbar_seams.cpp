/*
 * Takes the undo request and returns without changing anything.
 */
#include "ui/app/toolbar_seams.h"

namespace nv {

void undo_exclusion(MainApp&, AppHost&) {}

}  // namespace nv
