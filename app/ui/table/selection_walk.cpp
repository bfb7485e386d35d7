/*
 * Turns selected row ranges into distinct live entries and hands them to a callback in row order.
 * A row gives one entry or a whole group, and both routes pass the same filter for unreadable and
 * repeated ids.
 */
#include "ui/table/selection_walk.h"

#include <unordered_set>

namespace nv {

void walk_selected_entries(const IndexStore& store, const std::vector<EntryId>& rows, const RowIndexSet& member_rows,
                           const GroupInfo* group_info, std::span<const RowRange> selection,
                           const std::function<void(EntryId)>& use) {
  std::unordered_set<EntryId> used;
  const auto give = [&](EntryId id) {
    if (id >= store.entry_total() || !store.record(id).live()) return;
    if (used.insert(id).second) use(id);
  };
  const RowIndex count = rows.size();
  for (const RowRange& range : selection) {
    for (RowIndex row = range.start; row < range.end && row < count; ++row) {
      const EntryId id = rows[row];
      // Without the member test, a location row whose id keys a group would expand to the whole
      // group.
      if (!member_rows.contains(row) && group_info != nullptr) {
        if (auto group = group_info->groups.find(id); group != group_info->groups.end()) {
          for (EntryId member : group->second) give(member);
          continue;
        }
      }
      give(id);
    }
  }
}

}  // namespace nv
