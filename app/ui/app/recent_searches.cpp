/*
 * Clears the two edit marks that remember_after_pause hands to the history pause.
 */
#include "ui/app/recent_searches.h"

#include "ui/app/main_app.h"

namespace nv {

void remember_current_search(MainApp& app) {
  app.search.search_edited = false;
  app.search.last_search_edit.reset();
}

}  // namespace nv
