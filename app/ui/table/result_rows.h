#pragma once
// The rows of the results table, built from the sorted result, its groups of
// identical files and the groups the user expanded.
//
// A row is one of three kinds:
//   location row      its index is in `member_rows`: one location of an
//                     expanded group, listed under the group's header row
//   group header row  not a location row, and its EntryId is a key of the
//                     result's non-empty group map: the whole group
//   plain row         neither: one entry
// An expanded group of n files takes n + 1 rows: the header, then one
// location row per member, newest first, the representative's own location
// among them.
//
// The application object holds (field: type):
//   result_rows:     SharedIds, one EntryId per row in display order. With no
//                    group expanded it is the very same shared list as
//                    display_ids: millions of matches are never copied.
//                    Never edited in place, so a handle a frame took stays
//                    valid.
//   member_rows:     RowIndexSet, the location rows of the current
//                    result_rows.
//   expanded_groups: EntryIdSet, the representatives the user expanded. It
//                    outlives results; ids not in the current result have no
//                    effect.
//
// Thread safety: plain values and functions; the GUI thread owns them.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/search/grouping.h"
#include "core/search/search_request.h"
#include "ui/table/row_record.h"
#include "ui/table/row_selection.h"

namespace nv {

using RowIndexSet = std::unordered_set<RowIndex>;
using EntryIdSet = std::unordered_set<EntryId>;

struct BuiltRows {
  SharedIds rows;  // for result_rows
  RowIndexSet member_rows;
};

// The rows for `display_ids` (null: no rows). When nothing is expanded or
// there are no groups, the rows are `display_ids` itself.
BuiltRows build_result_rows(const SharedIds& display_ids, const GroupInfo* group_info,
                            const EntryIdSet& expanded_groups);

// What the row kind tests read, borrowed from the application object.
class RowsView {
 public:
  RowsView(const SharedIds& result_rows, const RowIndexSet& member_rows, const GroupInfo* group_info)
      : rows_(result_rows.get()), member_rows_(&member_rows), group_info_(group_info) {}

  RowIndex count() const { return rows_ != nullptr ? rows_->size() : 0; }
  // REQUIRES: row < count().
  EntryId entry(RowIndex row) const { return (*rows_)[row]; }
  bool is_location_row(RowIndex row) const { return member_rows_->contains(row); }
  // The member list of the group `id` represents, or nullptr.
  const std::vector<EntryId>* group_members(EntryId id) const;
  // A group header row; false for rows at or past count().
  bool is_group_header(RowIndex row) const;

 private:
  const std::vector<EntryId>* rows_;
  const RowIndexSet* member_rows_;
  const GroupInfo* group_info_;
};

struct RowEntry {
  bool group_header = false;
  std::optional<EntryId> entry;  // none for a row at or past the last
  bool operator==(const RowEntry&) const = default;
};

// The one test that tells a group header row from a plain or location row.
RowEntry row_entry(const RowsView& rows, RowIndex row);

// Whether any selected row below the row count is a group header row (a
// drag-out and the bulk actions refuse such a selection). Stops at the first.
bool selection_has_group_header(const RowsView& rows, const RowSelection& selection);

// What toggle_group_expansion asks for: 0 collapses, 1 expands, 2 toggles.
enum class GroupToggleMode : std::uint8_t { collapse = 0, expand = 1, toggle = 2 };

// The application object's fields that expanding and collapsing a group
// reads and changes, by reference (nothing keeps them).
struct GroupRowsFields {
  const SharedIds& display_ids;
  const GroupInfo* group_info;
  EntryIdSet& expanded_groups;
  SharedIds& result_rows;
  RowIndexSet& member_rows;
  RowSelection& selection;
  std::optional<RowIndex>& current_row;
  std::optional<RowIndex>& anchor_row;
  RowCache& row_cache;
};

// Rebuilds result_rows and member_rows (build_result_rows).
void rebuild_result_rows(const GroupRowsFields& f);

// Expands or collapses the group of `row`. The row qualifies when it is a
// group header row, or the location row that shows an expanded
// representative's own location; a row past the end or one that does not
// qualify (a plain row, even when a stale expanded id names its entry)
// changes nothing and gives false.
// Otherwise the rows are rebuilt, the selection is emptied, current and anchor
// row both become the group's header row, and the row cache is emptied (row
// indices moved); gives true.
bool toggle_group_expansion(const GroupRowsFields& f, RowIndex row, GroupToggleMode mode);

}  // namespace nv
