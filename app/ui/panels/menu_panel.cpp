// The "menu" panel: the menu bar over the application object. The bar draws
// from the object's state and hands back the command of the entry that acted;
// it is carried out after the bar, in the same frame.
#include <imgui.h>

#include "ui/actions/apply_command.h"
#include "ui/actions/menu_seams.h"
#include "ui/panels/panels.h"
#include "ui/state/main_app.h"
#include "ui/window/menu_bar.h"

namespace nv {

namespace {

MenuMarks menu_marks(const MainApp& app) {
  MenuMarks m;
  m.dark_mode = app_dark_mode(app);  // the theme in force, --dark or --light too
  m.striped_rows = app.settings.striped_rows;
  m.group_identical = app.settings.group_identical;
  m.filters_visible = app.window.filters_visible;
  m.status_bar_visible = app.window.status_bar_visible;
  m.sort_key = app.search.sort_key;
  m.sort_ascending = app.search.sort_ascending;
  m.match = app.search.match_options;
  m.filter_index = app.search.filter_index;
  return m;
}

}  // namespace

void menu_panel(MainApp& app, AppHost& host) {
  // The facts are gathered once, and only when an open menu asks.
  std::optional<CommandFacts> facts;
  MenuBarInput in;
  in.marks = menu_marks(app);
  in.show_target = app.window.show_target;
  in.availability = [&](const Command& command) {
    if (!facts) facts = command_facts(app);
    return command_availability(command, CommandSource::menu_bar, *facts);
  };
  in.recent_searches = [&] { recent_searches_menu(app, host); };
  if (std::optional<Command> chosen = draw_menu_bar(in)) apply_command(app, host, *chosen);
}

}  // namespace nv
