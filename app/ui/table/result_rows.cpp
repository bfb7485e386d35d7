/*
 * Flattens the sorted ids and the expanded groups into one row list, and records which indices are
 * location rows. RowsView reads that pair to tell the row kinds apart, so the list and the index
 * set must be replaced together. Toggling a group edits the expanded set, rebuilds both, then
 * resets the state that still holds old row indices.
 */
#include "ui/table/result_rows.h"

#include <algorithm>

namespace nv {

BuiltRows build_result_rows(const SharedIds& display_ids, const GroupInfo* group_info,
                            const EntryIdSet& expanded_groups) {
  BuiltRows built;
  if (expanded_groups.empty() || group_info == nullptr || group_info->groups.empty() || display_ids == nullptr) {
    built.rows = display_ids;
    return built;
  }
  auto rows = std::make_shared<std::vector<EntryId>>();
  rows->reserve(display_ids->size());
  for (EntryId id : *display_ids) {
    rows->push_back(id);
    if (!expanded_groups.contains(id)) continue;
    auto it = group_info->groups.find(id);
    if (it == group_info->groups.end()) continue;
    for (EntryId member : it->second) {
      // The size before the push is the index the member is about to get: under a header at row 4,
      // three members are recorded as rows 5, 6 and 7.
      built.member_rows.insert(rows->size());
      rows->push_back(member);
    }
  }
  built.rows = std::move(rows);
  return built;
}

const std::vector<EntryId>* RowsView::group_members(EntryId id) const {
  if (group_info_ == nullptr) return nullptr;
  auto it = group_info_->groups.find(id);
  return it != group_info_->groups.end() ? &it->second : nullptr;
}

bool RowsView::is_group_header(RowIndex row) const {
  // The location test is needed because the representative's own location row carries the same id
  // as its header and would also be found in the group map.
  if (row >= count() || is_location_row(row)) return false;
  return group_members(entry(row)) != nullptr;
}

RowEntry row_entry(const RowsView& rows, RowIndex row) {
  if (row >= rows.count()) return {};
  return RowEntry{rows.is_group_header(row), rows.entry(row)};
}

bool selection_has_group_header(const RowsView& rows, const RowSelection& selection) {
  bool found = false;
  selection.for_each_row(rows.count(), [&](RowIndex row) {
    found = rows.is_group_header(row);
    return !found;
  });
  return found;
}

// Replaces only the rows and their index set. A caller must itself deal with the selection,
// current row, anchor and row cache, whose indices may no longer fit.
void rebuild_result_rows(const GroupRowsFields& f) {
  BuiltRows built = build_result_rows(f.display_ids, f.group_info, f.expanded_groups);
  f.result_rows = std::move(built.rows);
  f.member_rows = std::move(built.member_rows);
}

bool toggle_group_expansion(const GroupRowsFields& f, RowIndex row, GroupToggleMode mode) {
  RowsView rows(f.result_rows, f.member_rows, f.group_info);
  if (row >= rows.count()) return false;
  // The id is copied out now because the view borrows the current row list, which the rebuild
  // below replaces; the view must not be used after that.
  const EntryId id = rows.entry(row);
  const bool expanded = f.expanded_groups.contains(id);
  // A location row qualifies only by showing the representative's own
  // location; a stale expanded id on a plain row has no effect.
  const bool own_location = rows.is_location_row(row) && expanded;
  if (!rows.is_group_header(row) && !own_location) return false;

  bool expand = mode == GroupToggleMode::expand || (mode == GroupToggleMode::toggle && !expanded);
  if (expand)
    f.expanded_groups.insert(id);
  else
    f.expanded_groups.erase(id);
  rebuild_result_rows(f);

  f.selection.clear();
  f.current_row.reset();
  f.anchor_row.reset();
  if (f.result_rows != nullptr) {
    // A header is pushed before its own members, so searching from the front meets it ahead of the
    // location row with the same id.
    auto it = std::find(f.result_rows->begin(), f.result_rows->end(), id);
    if (it != f.result_rows->end()) {
      f.current_row = static_cast<RowIndex>(it - f.result_rows->begin());
      f.anchor_row = f.current_row;
    }
  }
  f.row_cache.clear();
  return true;
}

}  // namespace nv
