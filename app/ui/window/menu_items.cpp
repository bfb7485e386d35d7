/*
 * Holds the menus as compile-time tables and answers what the bar asks about them. Small builders
 * turn a label and a command id into an item, so each table reads as a list in drawing order. The
 * bar fetches a table by its MenuId, and a submenu entry carries the MenuId of the next table to
 * fetch. Marks are worked out from an entry's command and the caller's MenuMarks, so the tables
 * themselves hold no state.
 */
#include "ui/window/menu_items.h"

#include "core/base/translate.h"
#include "core/query/filter_preset.h"
#include "ui/window/shortcuts.h"

namespace nv {

namespace {

using K = MenuItem::Kind;
using C = CommandId;

// The shortcut text is looked up by command id while compiling, so a new row in kShortcuts appears
// in the menu without a change here; it stays empty for a command that has none.
constexpr MenuItem entry(std::string_view label, C id) {
  return MenuItem{.kind = K::entry, .label = label, .shortcut = shortcut_text(id), .command = Command{id}};
}
// No shortcut is looked up here, so a row in kShortcuts for a toggle's command would not show in
// the menu.
constexpr MenuItem toggle(std::string_view label, C id, std::string_view hover = {}) {
  return MenuItem{.kind = K::toggle, .label = label, .command = Command{id}, .hover = hover};
}
// The key travels as the command's argument, which command_marked compares with the current sort
// key to place the radio mark.
constexpr MenuItem sort_choice(std::string_view label, SortKey key) {
  return MenuItem{.kind = K::choice, .label = label, .command = Command{C::sort_by, static_cast<std::uint8_t>(key)}};
}
constexpr MenuItem direction(std::string_view label, C id) {
  return MenuItem{.kind = K::choice, .label = label, .command = Command{id}, .keep_open = true};
}
// The preset number serves both as the index of the label and as the command's argument. The calls
// in kSearch repeat the order of kFilterDisplayOrder, so a change to one order needs the same
// change in the other.
constexpr MenuItem filter_choice(std::uint8_t preset) {
  return MenuItem{.kind = K::choice, .label = kFilterPresets[preset].label, .command = Command{C::filter, preset}};
}
// The command keeps its default value and is not used: drawing a submenu entry looks only at its
// label and MenuId.
constexpr MenuItem submenu(std::string_view label, MenuId menu) {
  return MenuItem{.kind = K::submenu, .label = label, .submenu = menu};
}
constexpr MenuItem kSeparator{.kind = K::separator};

constexpr MenuItem kFile[] = {
    entry(tr_key("New Search Window"), C::new_search_window),
    kSeparator,
    entry(tr_key("Open"), C::open),
    entry(tr_key("Open with..."), C::open_with),
    entry(tr_key("Preview file"), C::preview),
    entry(tr_key("Open Path"), C::open_path),
    kSeparator,
    entry(tr_key("Export selected as TXT..."), C::export_selected),
    kSeparator,
    entry(tr_key("Exit"), C::exit),
};

constexpr MenuItem kEdit[] = {
    entry(tr_key("Undo exclusion"), C::undo_exclusion),
    kSeparator,
    entry(tr_key("Copy Full Name to Clipboard"), C::copy_full_name),
    entry(tr_key("Copy Path to Clipboard"), C::copy_path),
    kSeparator,
    entry(tr_key("Copy to..."), C::copy_to),
    entry(tr_key("Move to..."), C::move_to),
    entry(tr_key("Delete..."), C::delete_selected),
    kSeparator,
    entry(tr_key("Select All"), C::select_all),
};

constexpr MenuItem kView[] = {
    toggle(tr_key("Dark Mode"), C::dark_mode),
    toggle(tr_key("Alternate row colors"), C::alternate_rows),
    kSeparator,
    toggle(tr_key("Filters"), C::filters),
    toggle(tr_key("Status Bar"), C::status_bar),
    toggle(tr_key("Group identical files"), C::group_identical,
           tr_key("Same name and size; contents are not compared.")),
    kSeparator,
    submenu(tr_key("Sort by"), MenuId::sort_by),
    kSeparator,
    entry(tr_key("Refresh"), C::refresh),
};

// Two independent radio groups share this table: one mark among the five keys and one between the
// two directions.
constexpr MenuItem kSortBy[] = {
    sort_choice(tr_key("Name"), SortKey::name),
    sort_choice(tr_key("Path"), SortKey::path),
    sort_choice(tr_key("Size"), SortKey::size),
    sort_choice(tr_key("Extension"), SortKey::extension),
    sort_choice(tr_key("Date Modified"), SortKey::date_modified),
    kSeparator,
    direction(tr_key("Ascending"), C::sort_ascending),
    direction(tr_key("Descending"), C::sort_descending),
};

// The filters begin with "Folders", then follow the presets' own order.
constexpr MenuItem kSearch[] = {
    submenu(tr_key("Recent searches"), MenuId::recent_searches),
    kSeparator,
    entry(tr_key("Advanced Search..."), C::advanced_search),
    kSeparator,
    toggle(tr_key("Match Case"), C::match_case),
    toggle(tr_key("Match Whole Word"), C::match_whole_word),
    toggle(tr_key("Match Path"), C::match_path),
    toggle(tr_key("Enable Regex"), C::enable_regex),
    kSeparator,
    filter_choice(5),
    filter_choice(0),
    filter_choice(1),
    filter_choice(2),
    filter_choice(3),
    filter_choice(4),
    filter_choice(6),
    filter_choice(7),
};

constexpr MenuItem kBookmarks[] = {entry(tr_key("No bookmarks yet"), C::no_bookmarks)};

constexpr MenuItem kTools[] = {
    entry(tr_key("Rebuild Index"), C::rebuild_index),
    kSeparator,
    entry(tr_key("What to Index..."), C::what_to_index),
    entry(tr_key("Preferences..."), C::preferences),
};

constexpr MenuItem kHelp[] = {
    entry(tr_key("Search Guide"), C::search_guide),
    entry(tr_key("About Nelvo Find..."), C::about),
};

}  // namespace

// The spans point at constant tables with static storage, so they stay valid for the whole run.
// The recent searches give an empty span, as the bar calls its own callback for them.
std::span<const MenuItem> menu_items(MenuId menu) {
  switch (menu) {
    case MenuId::file: return kFile;
    case MenuId::edit: return kEdit;
    case MenuId::view: return kView;
    case MenuId::search: return kSearch;
    case MenuId::bookmarks: return kBookmarks;
    case MenuId::tools: return kTools;
    case MenuId::help: return kHelp;
    case MenuId::sort_by: return kSortBy;
    case MenuId::recent_searches: return {};
  }
  return {};
}

// The numbers are positions in kMenuTitles. A submenu value names the title that holds it:
// "menu-sort" gives 2, which opens View, and forced_submenu then opens Sort by inside it. The
// match is exact, so an unknown word opens nothing.
std::optional<std::size_t> forced_menu(std::string_view show) {
  constexpr std::pair<std::string_view, std::size_t> kShows[] = {
      {"menu-file", 0},   {"menu-edit", 1},      {"menu-view", 2},  {"menu-sort", 2}, {"menu-search", 3},
      {"menu-recents", 3}, {"menu-bookmarks", 4}, {"menu-tools", 5}, {"menu-help", 6}};
  for (const auto& [word, index] : kShows)
    if (show == word) return index;
  return std::nullopt;
}

bool forced_submenu(MenuId submenu, std::string_view show) {
  return (submenu == MenuId::sort_by && show == "menu-sort") ||
         (submenu == MenuId::recent_searches && show == "menu-recents");
}

// A new toggle or choice needs a case here, or its mark stays off whatever the state is.
bool command_marked(const Command& c, const MenuMarks& m) {
  switch (c.id) {
    case C::dark_mode: return m.dark_mode;
    case C::alternate_rows: return m.striped_rows;
    case C::filters: return m.filters_visible;
    case C::status_bar: return m.status_bar_visible;
    case C::group_identical: return m.group_identical;
    case C::sort_by: return static_cast<std::uint8_t>(m.sort_key) == c.arg;
    case C::sort_ascending: return m.sort_ascending;
    // The exact opposite of the ascending mark, so one of the two directions is marked at any
    // time.
    case C::sort_descending: return !m.sort_ascending;
    case C::match_case: return m.match.case_sensitive != 0;
    case C::match_whole_word: return m.match.whole_word != 0;
    case C::match_path: return m.match.path != 0;
    case C::enable_regex: return m.match.regex != 0;
    // With filter_index 5 only the entry built by filter_choice(5) is marked; an index above 7
    // marks none of them.
    case C::filter: return m.filter_index == c.arg;
    default: return false;
  }
}

}  // namespace nv
