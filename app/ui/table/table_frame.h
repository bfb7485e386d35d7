#pragma once
// What the results table takes in for one frame and what it hands back.
//
// The table never changes the application object while it draws: pointer
// input on rows, the group arrows and the header becomes frame outputs, and
// the caller carries them out after the table in a fixed order (drag-out,
// click, group toggle, then the open request, and last the header click),
// when every row has been drawn from one consistent state. The one field it
// replaces itself is row_cache, at its end. The input borrows the
// application object's fields for the frame and keeps nothing.
//
// Thread safety: plain values; GUI thread.

#include <chrono>
#include <cstdint>
#include <optional>

#include "core/index/shared_index.h"
#include "core/search/grouping.h"
#include "core/search/search_request.h"
#include "ui/table/header_rule.h"
#include "ui/table/result_rows.h"
#include "ui/table/row_record.h"
#include "ui/table/row_selection.h"
#include "ui/widgets/rows_placement.h"

namespace nv {

struct ResultsTableInput {
  const SharedIds& result_rows;
  const RowIndexSet& member_rows;
  const GroupInfo* group_info;  // null: the result is not grouped
  const EntryIdSet& expanded_groups;
  const RowSelection& selection;
  // In: the rows drawn in the previous frame, which stand in for rows whose
  // entry cannot be read now. Out: the rows drawn in this frame (the table
  // replaces it after drawing; the context menu of the same frame and the
  // next frame read it).
  RowCache& row_cache;
  const SharedIndex& index;
  SortOrder sort;
  bool dark_mode = false;
  bool striped_rows = false;
  std::optional<RowIndex> scroll_to_row{};
  std::optional<EntryId> drag_press{};
  bool drag_started = false;
  // Open the context menu of row 0 at once (screenshot mode "menu-context").
  bool open_first_row_menu = false;
};

struct RowClick {
  RowIndex row = 0;
  bool command = false;  // Ctrl
  bool shift = false;
  bool operator==(const RowClick&) const = default;
};

struct GroupToggle {
  RowIndex row = 0;
  GroupToggleMode mode = GroupToggleMode::toggle;
  bool operator==(const GroupToggle&) const = default;
};

// Where and on which row the context menu opens.
struct ContextMenuOpen {
  RowIndex row = 0;
  Point2 at;  // screen position of the menu's corner; the pointer's when opened by it
};

struct ResultsTableOutput {
  std::optional<RowClick> click;
  std::optional<RowIndex> drag_request;
  std::optional<RowIndex> open_request;  // a double click
  std::optional<GroupToggle> group_toggle;
  std::optional<SortKey> header_click;
  std::optional<ContextMenuOpen> context_menu;
  // Ask for another frame after this long (the index was busy, a content
  // search is pending, a scrollbar page repeat is due).
  std::optional<std::chrono::milliseconds> repaint_after;
  // The new press memory of drag-outs.
  std::optional<EntryId> drag_press{};
  bool drag_started = false;
  // scroll_to_row was brought into view and is to be cleared.
  bool scroll_to_row_taken = false;
};

// The results on screen answer the newest request, unless a content search
// is still pending (a query with a content term, a newer request sent that
// is not an automatic re-run).
inline bool results_are_current(bool content_query, std::uint64_t generation_sent,
                                std::uint64_t generation_shown, std::uint64_t background_generation) {
  return !(content_query && generation_sent != generation_shown && generation_sent != background_generation);
}

}  // namespace nv
