#pragma once
// The menu bar: File, Edit, View, Search, Bookmarks, Tools and Help in one
// row laid out in the reading direction (from the right edge in Arabic),
// each opening its menu of uniform entries (menu_items.h). The bar only
// draws: the entry that acts becomes a Command, which the caller carries out
// after the bar (ui/actions/apply_command.h).
//
// An entry that cannot act now is drawn disabled, its reason (if any) shown
// as hover text. Check entries and Ascending and Descending leave their menu
// open; every other entry that acts closes its menu and the menus above it.
//
// Thread safety: GUI thread, inside a frame.

#include <functional>
#include <optional>
#include <string_view>

#include "ui/window/commands.h"
#include "ui/window/menu_items.h"

namespace nv {

struct MenuBarInput {
  MenuMarks marks;
  std::string_view show_target;  // the --show value: which menu opens by itself
  // Whether a command can act now, and why not. Asked only for the entries
  // of an open menu.
  std::function<Availability(const Command&)> availability;
  // The entries of Search > Recent searches.
  std::function<void()> recent_searches;
};

// Draws the bar at the current place, at least as wide as the available
// width. Returns the command of the entry that acted in this frame.
std::optional<Command> draw_menu_bar(const MenuBarInput& in);

// Draws the entries of `items` into the open menu; the command of the entry
// that acted is stored in `chosen`.
void draw_menu_items(std::span<const MenuItem> items, const MenuBarInput& in, std::optional<Command>& chosen);

}  // namespace nv
