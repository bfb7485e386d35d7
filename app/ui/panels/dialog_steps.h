#pragma once
// The windows of the frame after the panels, in their order: Advanced Search,
// the setup window, Preferences, the "Exclude source root?" question, the
// preview window, and the About and licences windows. Each window keeps its
// own state (its model in its folder under ui/dialogs/), draws it every frame
// and hands back a small result that its step applies.
//
// GUI thread only, inside a frame.

#include "ui/dialogs/advanced_search/advanced_search_model.h"
#include "ui/dialogs/preferences/preferences_model.h"
#include "ui/dialogs/setup/setup_model.h"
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
// What the setup window gave. Cancelled: the choice is dropped and nothing
// changes. Done: the record goes over the settings in force (only the fields
// the window edits), pending server secrets are stored, and apply_settings
// installs it. A first-run choice owns the indexing start that waited for it:
// it is cleared before apply_settings (a new index key starts indexing
// itself) and set again when the index key stayed the same.
void apply_setup_result(MainApp& app, AppHost& host, SetupResult result);
void preferences_step(MainApp& app, AppHost& host);
// What a frame's result of the Preferences window asks for (the part of
// preferences_step after drawing).
void act_on_preferences_result(MainApp& app, AppHost& host, PreferencesResult result);
void exclusion_question_step(MainApp& app, AppHost& host);
void file_operation_question_step(MainApp& app, AppHost& host);
void preview_step(MainApp& app, AppHost& host);
void about_windows_step(MainApp& app, AppHost& host);

// Opens the first-run setup ("What should Nelvo Find index?") over the
// mounted drives. Until its "Start indexing" nothing is indexed, checked or
// watched, and the settings file is not written.
void open_first_run_setup(MainApp& app);

// All of the above, in order.
void run_dialog_steps(MainApp& app, AppHost& host);

}  // namespace nv
