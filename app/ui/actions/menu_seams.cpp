/*
 * Gives open_exclusion_rule_in_preferences an empty body, so calling it changes nothing.
 */
#include "ui/actions/menu_seams.h"

namespace nv {

void open_exclusion_rule_in_preferences(PreferencesState&, const std::string&, bool) {}

}  // namespace nv
