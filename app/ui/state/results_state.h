#pragma once
// The application object's results: the sorted ids of the result on screen
// with its grouping, the rows built from them, the selection and the rows to
// keep in view, an exclusion projection's hidden rows and the snapshot it can
// go back to, the drag-out state, and the table's own view state.
//
// Plain data; GUI thread. The id lists are shared with the search worker's
// answers and never changed in place.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/search/grouping.h"
#include "core/search/hidden_mask.h"
#include "core/search/search_request.h"
#include "core/settings/settings.h"
#include "ui/state/search_state.h"
#include "ui/table/result_rows.h"
#include "ui/table/results_table.h"
#include "ui/table/row_record.h"
#include "ui/table/row_selection.h"
#include "ui/window/context_menu.h"

namespace nv {

// The displayed state saved before the first exclusion projection.
struct ProjectionSnapshot {
  Settings settings;
  std::optional<ShownQuery> shown_query;
  SharedIds result_rows;
  SharedIds display_ids;
  std::shared_ptr<const GroupInfo> group_info;
  EntryIdSet expanded_groups;
  RowIndexSet member_rows;
  RowCache row_cache;
};

struct ResultsState {
  SharedIds display_ids = std::make_shared<const std::vector<EntryId>>();
  std::shared_ptr<const GroupInfo> group_info;  // null: not grouped
  SharedParents entry_parents;
  SharedFolderFlags entry_is_folder;
  SharedIds result_rows = display_ids;
  EntryIdSet expanded_groups;
  RowIndexSet member_rows;
  RowCache row_cache;
  RowSelection selection;
  std::optional<std::uint64_t> current_row;
  std::optional<std::uint64_t> anchor_row;
  std::optional<std::uint64_t> scroll_to_row;
  HiddenMask hidden_mask;
  std::optional<ProjectionSnapshot> projection;
  std::optional<EntryId> drag_press;  // entry of the selected row a press landed on (a possible drag-out)
  bool drag_started = false;
  bool drag_cancel_requested = false;
  // The table's own state: scroll position, column widths, pointer memory,
  // laid-out texts of the rows it drew.
  ResultsTableView table_view;
  // The row the context menu was opened on.
  ResultContextMenu context_menu;
};

// The rows of the result on screen, with the rows listed under open groups.
inline RowsView rows_view(const ResultsState& r) { return RowsView(r.result_rows, r.member_rows, r.group_info.get()); }

}  // namespace nv
