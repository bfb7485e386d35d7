/*
 * Takes the request and returns, leaving the preferences state as it was.
 */
#include "ui/app/menu_seams.h"

#include "ui/app/main_app.h"

namespace nv {

void open_exclusion_rule_in_preferences(PreferencesState&, const std::string&, bool) {}

}  // namespace nv
