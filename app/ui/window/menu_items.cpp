#include "ui/window/menu_items.h"

#include "core/query/filter_preset.h"
#include "ui/window/shortcuts.h"

namespace nv {

namespace {

using K = MenuItem::Kind;
using C = CommandId;

constexpr MenuItem entry(std::string_view label, C id) {
  return MenuItem{.kind = K::entry, .label = label, .shortcut = shortcut_text(id), .command = Command{id}};
}
constexpr MenuItem toggle(std::string_view label, C id, std::string_view hover = {}) {
  return MenuItem{.kind = K::toggle, .label = label, .command = Command{id}, .hover = hover};
}
constexpr MenuItem sort_choice(std::string_view label, SortKey key) {
  return MenuItem{.kind = K::choice, .label = label, .command = Command{C::sort_by, static_cast<std::uint8_t>(key)}};
}
constexpr MenuItem direction(std::string_view label, C id) {
  return MenuItem{.kind = K::choice, .label = label, .command = Command{id}, .keep_open = true};
}
constexpr MenuItem filter_choice(std::uint8_t preset) {
  return MenuItem{.kind = K::choice, .label = kFilterPresets[preset].label, .command = Command{C::filter, preset}};
}
constexpr MenuItem submenu(std::string_view label, MenuId menu) {
  return MenuItem{.kind = K::submenu, .label = label, .submenu = menu};
}
constexpr MenuItem kSeparator{.kind = K::separator};

constexpr MenuItem kFile[] = {
    entry("New Search Window", C::new_search_window),
    kSeparator,
    entry("Open", C::open),
    entry("Open with...", C::open_with),
    entry("Preview file", C::preview),
    entry("Open Path", C::open_path),
    kSeparator,
    entry("Export selected as TXT...", C::export_selected),
    kSeparator,
    entry("Exit", C::exit),
};

constexpr MenuItem kEdit[] = {
    entry("Undo exclusion", C::undo_exclusion),
    kSeparator,
    entry("Copy Full Name to Clipboard", C::copy_full_name),
    entry("Copy Path to Clipboard", C::copy_path),
    kSeparator,
    entry("Copy to...", C::copy_to),
    entry("Move to...", C::move_to),
    entry("Delete...", C::delete_selected),
    kSeparator,
    entry("Select All", C::select_all),
};

constexpr MenuItem kView[] = {
    toggle("Dark Mode", C::dark_mode),
    toggle("Alternate row colors", C::alternate_rows),
    kSeparator,
    toggle("Filters", C::filters),
    toggle("Status Bar", C::status_bar),
    toggle("Group identical files", C::group_identical, "Same name and size; contents are not compared."),
    kSeparator,
    submenu("Sort by", MenuId::sort_by),
    kSeparator,
    entry("Refresh", C::refresh),
};

constexpr MenuItem kSortBy[] = {
    sort_choice("Name", SortKey::name),
    sort_choice("Path", SortKey::path),
    sort_choice("Size", SortKey::size),
    sort_choice("Extension", SortKey::extension),
    sort_choice("Date Modified", SortKey::date_modified),
    kSeparator,
    direction("Ascending", C::sort_ascending),
    direction("Descending", C::sort_descending),
};

// The filters begin with "Folders", then follow the presets' own order.
constexpr MenuItem kSearch[] = {
    submenu("Recent searches", MenuId::recent_searches),
    kSeparator,
    entry("Advanced Search...", C::advanced_search),
    kSeparator,
    toggle("Match Case", C::match_case),
    toggle("Match Whole Word", C::match_whole_word),
    toggle("Match Path", C::match_path),
    toggle("Enable Regex", C::enable_regex),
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

constexpr MenuItem kBookmarks[] = {entry("No bookmarks yet", C::no_bookmarks)};

constexpr MenuItem kTools[] = {
    entry("Rebuild Index", C::rebuild_index),
    kSeparator,
    entry("What to Index...", C::what_to_index),
    entry("Preferences...", C::preferences),
};

constexpr MenuItem kHelp[] = {
    entry("Search Guide", C::search_guide),
    entry("About Nelvo Find...", C::about),
};

}  // namespace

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

bool command_marked(const Command& c, const MenuMarks& m) {
  switch (c.id) {
    case C::dark_mode: return m.dark_mode;
    case C::alternate_rows: return m.striped_rows;
    case C::filters: return m.filters_visible;
    case C::status_bar: return m.status_bar_visible;
    case C::group_identical: return m.group_identical;
    case C::sort_by: return static_cast<std::uint8_t>(m.sort_key) == c.arg;
    case C::sort_ascending: return m.sort_ascending;
    case C::sort_descending: return !m.sort_ascending;
    case C::match_case: return m.match.case_sensitive != 0;
    case C::match_whole_word: return m.match.whole_word != 0;
    case C::match_path: return m.match.path != 0;
    case C::enable_regex: return m.match.regex != 0;
    case C::filter: return m.filter_index == c.arg;
    default: return false;
  }
}

}  // namespace nv
