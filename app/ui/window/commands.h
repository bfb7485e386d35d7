#pragma once
// Commands: every way of invoking an action of the main window (a menu
// entry, a context-menu entry, a key, a toolbar button) produces one of
// these, and the application object carries it out in one place
// (ui/actions/apply_command.h), so each action is written once whatever asks
// for it.
//
// Whether a command can run now, and why not, is one function over plain
// facts gathered from the application object (`command_availability`): the
// menus draw a disabled entry with its reason as hover text, the keys skip
// it. Some rules depend on where the command comes from: the bulk entries of
// the context menu also look at the row that was clicked.
//
// Thread safety: plain values and pure functions.

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/window/action_availability.h"

namespace nv {

enum class CommandId : std::uint8_t {
  // File
  new_search_window,
  open,
  open_with,
  preview,
  open_path,
  export_selected,
  exit,
  // Edit
  undo_exclusion,
  copy_full_name,
  copy_path,
  copy_to,
  move_to,
  delete_selected,
  select_all,
  // View
  dark_mode,
  alternate_rows,
  filters,
  status_bar,
  group_identical,
  sort_by,  // arg: the SortKey
  sort_ascending,
  sort_descending,
  refresh,
  // Search
  advanced_search,
  match_case,
  match_whole_word,
  match_path,
  enable_regex,
  filter,  // arg: the FilterPreset index
  // Bookmarks
  no_bookmarks,
  // Tools
  rebuild_index,
  what_to_index,
  preferences,
  // Help
  search_guide,
  about,
  // The result context menu's own entries
  show_all_locations,
  copy_name,
  exclude_from_index,
};

struct Command {
  CommandId id = CommandId::open;
  std::uint8_t arg = 0;  // the sort key of sort_by, the preset index of filter
  bool operator==(const Command&) const = default;
};

// Where a command comes from.
enum class CommandSource : std::uint8_t { menu_bar, context_menu, keyboard, toolbar };

// The row a context menu was opened on.
struct ClickedRowFacts {
  bool has_record = false;  // drawn in this frame: its texts and flags are known
  bool is_folder = false;
  bool in_archive = false;
  bool on_server = false;
  bool group_header = false;
};

// What the availability rules read, gathered from the application object.
struct CommandFacts {
  SelectionFacts selection{};
  bool undo_offer = false;  // an exclusion can be undone
  bool has_current_row = false;  // the results have a current row (the last one clicked or moved to)
  // An exclusion update runs or waits, a projection is shown, or the results
  // on screen are outdated: no new exclusion can start.
  bool exclusion_busy = false;
  ClickedRowFacts row{};    // context menu only
};

struct Availability {
  bool enabled = true;
  std::string_view reason;  // untranslated hover text of a disabled entry; empty for none
  bool operator==(const Availability&) const = default;
};

Availability command_availability(const Command& command, CommandSource source, const CommandFacts& facts);

// The bulk action a command starts, if it is one.
std::optional<BulkAction> bulk_action_of(CommandId id);

}  // namespace nv
