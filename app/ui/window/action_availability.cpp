/*
 * Answers questions about the selected rows and turns the answers into a verdict, a label or a
 * reason for a bulk action. The two item tests share one bounded walk that goes from row to entry
 * id to index store, while the action rules read only facts gathered beforehand and so touch
 * neither rows nor lock. The last function is the one that changes state: it expands a group
 * through the fields it is given.
 */
#include "ui/window/action_availability.h"

#include <array>

#include "core/base/translate.h"
#include "core/index/entry_names.h"
#include "ui/i18n/tr.h"

namespace nv {

namespace {

// Whether `test` holds for the entry of one of the first kItemTestRows
// selected rows, under a read lock taken without waiting.
template <class Test>
bool any_selected_entry(const SharedIndex& index, const RowsView& rows, const RowSelection& selection, Test test) {
  if (!index) return false;
  auto lock = index->try_read();
  if (!lock) return false;
  const IndexStore& store = **lock;
  std::uint64_t looked = 0;
  bool found = false;
  selection.for_each_row(rows.count(), [&](RowIndex row) {
    // Counted before the test: the 4,096th row is still looked at, the 4,097th ends the walk.
    if (++looked > kItemTestRows) return false;
    const EntryId id = rows.entry(row);
    // An id at or past the store's total has no entry to test, so that row is skipped and the walk
    // goes on.
    if (id < store.entry_total() && test(store, id)) {
      found = true;
      return false;
    }
    return true;
  });
  return found;
}

}  // namespace

bool selection_has_server_item(const SharedIndex& index, bool servers_configured, const RowsView& rows,
                               const RowSelection& selection) {
  if (!servers_configured) return false;
  return any_selected_entry(index, rows, selection,
                            [](const IndexStore& s, EntryId id) { return entry_root_is_server(s, id); });
}

bool selection_has_archive_item(const SharedIndex& index, bool index_archives, const RowsView& rows,
                                const RowSelection& selection) {
  if (!index_archives) return false;
  return any_selected_entry(index, rows, selection,
                            [](const IndexStore& s, EntryId id) { return enclosing_archive(s, id).has_value(); });
}

bool selection_allows_action(const SelectionFacts& f, BulkAction action) {
  if (f.selection_empty || f.results_outdated || f.file_op_running) return false;
  if (f.group_header_selected) return false;
  // Export passes even with server or compressed-file items selected; the state and group checks
  // above still bind it.
  if (action == BulkAction::export_paths) return true;
  return !f.archive_item && !f.server_item;
}

std::string_view bulk_action_blocked_reason(const SelectionFacts& f) {
  if (f.selection_empty) return kSelectResultsFirst;
  if (f.server_item) return kOnAServer;
  if (f.archive_item) return kInsideACompressedFile;
  if (f.group_header_selected) return kExpandTheGroup;
  if (f.file_op_running) return kFileOperationRuns;
  if (f.results_outdated) return kResultsUpdating;
  // Every fact that selection_allows_action refuses on has returned above, so this is reached only
  // when nothing blocks the selection.
  return kExpandTheGroup;
}

std::string_view bulk_action_label(BulkAction action) {
  static constexpr std::array<std::string_view, 4> kLabels{tr_key("Export TXT..."), tr_key("Copy to..."),
                                                           tr_key("Move to..."), tr_key("Delete...")};
  // The labels must keep the enum's order: remove is 3 and gives "Delete...". The mask keeps any
  // value inside the array.
  return kLabels[static_cast<std::size_t>(action) & 3];
}

bool require_location_choice(const GroupRowsFields& fields, std::string& notice) {
  const RowsView rows(fields.result_rows, fields.member_rows, fields.group_info);
  std::optional<RowIndex> header;
  fields.selection.for_each_row(rows.count(), [&](RowIndex row) {
    if (!row_entry(rows, row).group_header) return true;
    header = row;
    return false;
  });
  if (!header) return false;
  // Runs after the walk has ended, because expanding the group empties the selection being walked.
  toggle_group_expansion(fields, *header, GroupToggleMode::expand);
  notice = std::string(tr("Choose a location below the expanded group"));
  return true;
}

}  // namespace nv
