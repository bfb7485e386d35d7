#pragma once
// The search row at the top of the window: the search box (widget id
// "search_box", a text field over the program's own text layer), the button
// that opens the recent-searches list, and the file-type filter button while
// View > Filters is on, laid out in the reading direction. The list of recent
// searches drops down under the box as a window that never takes the keyboard
// focus from it, so typing goes on while it is open; Search > Recent searches
// shows the same entries as a submenu.
//
// GUI thread, inside the main window's frame. The logic (which entries, what
// a pick does, when a search is remembered) is ui/state/recent_searches.h.

#include <optional>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/state/app_host.h"

namespace nv {

struct MainApp;

inline constexpr float kRecentButtonRoom = 30.0f;   // the recent-searches button and its gap
inline constexpr float kFilterButtonRoom = 70.0f;   // a 64-unit filter button and a 6-unit gap

// Width of the search box in a row `available` wide.
float search_box_width(float available, bool filters_visible);

// Whether the list under the box shows in this frame: it is open, no dialog
// covers the row, and (with history on) typed text has a matching entry.
bool recent_list_shown(const MainApp& app, std::size_t matching);

// The "search" panel's row.
void search_row(MainApp& app, AppHost& host);

// Contents of Search > Recent searches (the menu bar places the submenu).
void recent_searches_menu(MainApp& app, AppHost& host);

// Whether the search box holds the keyboard focus (the keys of the box and
// its list belong to it then); answers for the frame's toolkit context.
bool search_box_has_focus();
// Gives up the search box's focus when it holds it.
void release_search_box_focus();

}  // namespace nv
