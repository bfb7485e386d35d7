#pragma once
// The entries a selection stands for, in order, for the clipboard texts: the
// selected rows range by range, rows ascending; a location row (under an
// expanded group) stands for its own entry, a group's head row for every
// location of the group (newest first), any other row for its own entry.
// Each entry comes once, the first time it comes up (a group selected with
// some of its location rows gives each location once); rows past the end of
// the row list, ids past the entry table and removed entries are passed over.
//
// The walk runs on the copy worker, which holds the index read lock for it,
// over copies of the rows and the selection, so the window can go on.
//
// Thread safety: pure function over its arguments; REQUIRES the read lock of
// `store`.

#include <functional>
#include <span>
#include <vector>

#include "core/index/index_store.h"
#include "core/search/grouping.h"
#include "ui/table/result_rows.h"
#include "ui/table/row_selection.h"

namespace nv {

// Calls `use` with each entry of the walk, in order.
void walk_selected_entries(const IndexStore& store, const std::vector<EntryId>& rows, const RowIndexSet& member_rows,
                           const GroupInfo* group_info, std::span<const RowRange> selection,
                           const std::function<void(EntryId)>& use);

}  // namespace nv
