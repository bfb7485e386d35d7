#pragma once
// The windows of the frame after the panels, in their order: Advanced Search,
// the setup window, Preferences, the "Exclude source root?" question, the
// preview window, and the About and licences windows. Each window keeps its
// own state (its model in its folder under ui/dialogs/), draws it every frame
// and hands back a small result that its step applies.
//
// The setup and Preferences windows come later; until then their steps draw
// nothing and close at once what their entries marked open (or the main window
// would take no keys).
//
// GUI thread only, inside a frame.

#include "ui/dialogs/advanced_search/advanced_search_model.h"
#include "ui/state/app_host.h"

namespace nv {

struct MainApp;

void advanced_search_step(MainApp& app, AppHost& host);
// What "   Search   " or "Try" gave runs as if it had been typed: the search
// text and the main window's file type become the result's, the search counts
// as edited now (the history remembers it after its pause), the box takes the
// keyboard focus and the search is requested at once.
void run_advanced_search_result(MainApp& app, AppHost& host, AdvancedSearchResult result);
void setup_window_step(MainApp& app, AppHost& host);
void preferences_step(MainApp& app, AppHost& host);
void exclusion_question_step(MainApp& app, AppHost& host);
void file_operation_question_step(MainApp& app, AppHost& host);
void preview_step(MainApp& app, AppHost& host);
void about_windows_step(MainApp& app, AppHost& host);

// Opens the first-run setup ("What should Nelvo Find index?") over the
// mounted drives. Until the setup window exists this opens nothing, so that a
// first run indexes what the default settings name instead of waiting for a
// choice that cannot be made.
void open_first_run_setup(MainApp& app);

// All of the above, in order.
void run_dialog_steps(MainApp& app, AppHost& host);

}  // namespace nv
