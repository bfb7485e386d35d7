#pragma once
// The panels of the main window, top to bottom: "menu" (the menu bar),
// "search" (the search row), "file_actions" (the toolbar and the notice rows),
// the central results area, and "status" at the bottom (when shown). Each
// panel's body is a thin function in its own file; what they show comes from
// plain functions over the application object.
//
// GUI thread, inside the main window's frame.

#include <string>

#include "ui/state/app_host.h"

namespace nv {

struct MainApp;

// Every panel, in order, inside the window that fills the viewport.
void draw_panels(MainApp& app, AppHost& host);

void menu_panel(MainApp& app, AppHost& host);          // menu_panel.cpp
void search_panel(MainApp& app, AppHost& host);        // search_panel.cpp
void file_actions_panel(MainApp& app, AppHost& host);  // file_actions_panel.cpp
void status_bar(MainApp& app, AppHost& host);          // status_panel.cpp
void draw_central_area(MainApp& app, AppHost& host);   // central_area.cpp

// The second line of the status bar: the notice and the last search time
// while no index job or change check runs, else the running job's source and
// current folder.
struct StatusLine {
  std::string text;
  bool idle = true;  // the notice line (not a job's path line)
};
StatusLine status_line_text(const MainApp& app);

}  // namespace nv
