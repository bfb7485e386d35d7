#pragma once
// What the menus call that other parts of the window provide and that is not
// built yet; each does nothing visible until its code arrives in place:
//   apply_settings       a changed configuration reaching the running program
//                        (View > Dark Mode, Alternate row colors, Group
//                        identical files); until then the new settings are
//                        installed as they are
//   set_theme_in_force   View > Dark Mode, over --dark and --light too
//   open_what_to_index   Tools > What to Index...
//   recent_searches_menu the entries of Search > Recent searches
//
// GUI thread only.

#include <string>
#include <vector>

#include "core/index/entry_record.h"
#include "core/rules/exclusion_request.h"
#include "core/settings/settings.h"
#include "ui/dialogs/preferences/preferences_model.h"
#include "ui/state/app_host.h"

namespace nv {

struct MainApp;

void apply_settings(MainApp& app, Settings settings, AppHost& host, bool move_index = true);
void set_theme_in_force(MainApp& app, AppHost& host, bool dark);
void open_what_to_index(MainApp& app);
void recent_searches_menu(MainApp& app, AppHost& host);

}  // namespace nv
