#include "ui/app/menu_seams.h"

#include "ui/app/main_app.h"

namespace nv {

void request_exclusion(MainApp&, AppHost&, const ExclusionRequest&, std::vector<EntryId>, std::vector<ExcludedItem>) {}

void open_exclusion_rule_in_preferences(PreferencesState&, const std::string&, bool) {}

}  // namespace nv
