#include "ui/window/commands.h"

#include "core/base/translate.h"

namespace nv {

namespace {

constexpr Availability kEnabled{};
constexpr Availability kDisabled{false, {}};

Availability disabled_because(std::string_view reason) { return Availability{false, reason}; }

constexpr std::string_view kNothingToUndo = tr_key("Nothing to undo");
constexpr std::string_view kChooseAFile = tr_key("Choose a file for this action");

// The bulk entries of the menu bar: File > Export only needs a current,
// non-empty selection and no running operation; the Edit entries follow
// selection_allows_action. Each explains a refusal.
Availability menu_bar_bulk(BulkAction action, const SelectionFacts& s) {
  if (action == BulkAction::export_paths) {
    if (!s.selection_empty && !s.results_outdated && !s.file_op_running) return kEnabled;
    SelectionFacts only_state = s;  // export lists server and compressed-file items too
    only_state.server_item = only_state.archive_item = only_state.group_header_selected = false;
    return disabled_because(bulk_action_blocked_reason(only_state));
  }
  if (selection_allows_action(s, action)) return kEnabled;
  return disabled_because(bulk_action_blocked_reason(s));
}

// The bulk entries of the context menu also count the clicked row: its own
// compressed-file or server flag, and whether it heads a group.
Availability context_bulk(BulkAction action, const CommandFacts& f) {
  const bool on_server = f.row.on_server || f.selection.server_item;
  const bool in_archive = f.row.in_archive || f.selection.archive_item;
  if (action != BulkAction::export_paths && (on_server || in_archive))
    return disabled_because(on_server ? kOnAServer : kInsideACompressedFile);
  if (f.row.group_header || f.selection.group_header_selected) return disabled_because(kExpandTheGroup);
  if (f.selection.file_op_running) return disabled_because(kFileOperationRuns);
  return kEnabled;
}

}  // namespace

std::optional<BulkAction> bulk_action_of(CommandId id) {
  switch (id) {
    case CommandId::export_selected: return BulkAction::export_paths;
    case CommandId::copy_to: return BulkAction::copy_to;
    case CommandId::move_to: return BulkAction::move_to;
    case CommandId::delete_selected: return BulkAction::remove;
    default: return std::nullopt;
  }
}

Availability command_availability(const Command& command, CommandSource source, const CommandFacts& f) {
  if (std::optional<BulkAction> bulk = bulk_action_of(command.id)) {
    if (source == CommandSource::context_menu) return context_bulk(*bulk, f);
    if (source == CommandSource::toolbar)
      return selection_allows_action(f.selection, *bulk) ? kEnabled
                                                         : disabled_because(bulk_action_blocked_reason(f.selection));
    return menu_bar_bulk(*bulk, f.selection);
  }
  switch (command.id) {
    case CommandId::undo_exclusion:
      return f.undo_offer ? kEnabled : disabled_because(kNothingToUndo);
    case CommandId::no_bookmarks:
      return kDisabled;
    case CommandId::open:
    case CommandId::open_path:
      // Outside the context menu (which acts on its row) they act on the
      // selection, else the current row; with neither there is nothing to open.
      if (source != CommandSource::context_menu && f.selection.selection_empty && !f.has_current_row)
        return disabled_because(kSelectResultsFirst);
      return kEnabled;
    case CommandId::copy_full_name:
    case CommandId::copy_path:
      // Copying an empty selection would only empty the clipboard.
      if (source != CommandSource::context_menu && f.selection.selection_empty)
        return disabled_because(kSelectResultsFirst);
      return kEnabled;
    case CommandId::open_with:
    case CommandId::preview:
      if (source != CommandSource::context_menu && !f.has_current_row) return disabled_because(kSelectResultsFirst);
      // The context menu knows its row: a folder has nothing to open with.
      if (source == CommandSource::context_menu && !f.row.has_record) return kDisabled;
      if (source == CommandSource::context_menu && f.row.is_folder) return disabled_because(kChooseAFile);
      return kEnabled;
    case CommandId::exclude_from_index:
      if (f.row.on_server) return disabled_because(kOnAServer);
      if (f.row.in_archive) return disabled_because(kInsideACompressedFile);
      return (f.row.has_record && !f.exclusion_busy) ? kEnabled : kDisabled;
    default:
      return kEnabled;
  }
}

}  // namespace nv
