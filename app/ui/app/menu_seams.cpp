#include "ui/app/menu_seams.h"

#include "ui/app/main_app.h"

namespace nv {

void apply_settings(MainApp& app, Settings settings, AppHost&, bool) { app.settings = std::move(settings); }

void open_what_to_index(MainApp&) {}

void undo_exclusion(MainApp&, AppHost&) {}

void recent_searches_menu(MainApp&, AppHost&) {}

void request_exclusion(MainApp&, AppHost&, const ExclusionRequest&, std::vector<EntryId>, std::vector<ExcludedItem>) {}

void open_exclusion_rule_in_preferences(PreferencesState&, const std::string&, bool) {}

}  // namespace nv
