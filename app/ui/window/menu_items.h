#pragma once
// The seven menus of the menu bar and their submenus as tables: every entry
// with its untranslated label, shortcut text, kind and the command it gives.
// The menu bar (menu_bar.h) draws them; the application object carries the
// commands out (ui/actions/apply_command.h).
//
// Thread safety: constant tables and pure functions.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/base/translate.h"
#include "core/query/match_options.h"
#include "core/search/result_orders.h"
#include "ui/window/commands.h"

namespace nv {

enum class MenuId : std::uint8_t { file, edit, view, search, bookmarks, tools, help, sort_by, recent_searches };

// The menu bar's titles, in reading order.
inline constexpr std::array<std::string_view, 7> kMenuTitles = {tr_key("File"),   tr_key("Edit"),      tr_key("View"),
                                                                tr_key("Search"), tr_key("Bookmarks"), tr_key("Tools"),
                                                                tr_key("Help")};

struct MenuItem {
  enum class Kind : std::uint8_t {
    entry,      // a plain command
    toggle,     // a check box showing a flag; leaves the menu open
    choice,     // a radio mark showing a choice
    separator,
    submenu,
  };
  Kind kind = Kind::entry;
  std::string_view label{};     // untranslated
  std::string_view shortcut{};  // untranslated; empty for none
  Command command{};
  std::string_view hover{};     // hover text while enabled; empty for none
  bool keep_open = false;     // a choice that leaves the menu open
  MenuId submenu = MenuId::file;
};

// The entries of a menu or submenu, top to bottom (the recent searches are
// drawn by the search row's code and have no table).
std::span<const MenuItem> menu_items(MenuId menu);

// The menu-bar title a --show value opens by itself: "menu-file" ... "menu-help",
// "menu-sort" (View) and "menu-recents" (Search); none for any other value.
std::optional<std::size_t> forced_menu(std::string_view show);

// Whether a --show value opens `submenu` by itself: "menu-sort" opens Sort by,
// "menu-recents" Recent searches.
bool forced_submenu(MenuId submenu, std::string_view show);

// The state the check and radio marks show.
struct MenuMarks {
  bool dark_mode = false;
  bool striped_rows = true;
  bool filters_visible = true;
  bool status_bar_visible = true;
  bool group_identical = false;
  SortKey sort_key = SortKey::name;
  bool sort_ascending = true;
  MatchOptions match;
  std::uint64_t filter_index = 0;
};

// Whether the mark of a toggle or choice entry giving `command` is on.
bool command_marked(const Command& command, const MenuMarks& marks);

}  // namespace nv
