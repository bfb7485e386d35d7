/*
 * Holds a folder's live children by name so that each listing row can claim one. Taking a child
 * erases it from the map, so after the last row the remaining ids are those the listing did not
 * claim.
 */
#include "core/scan/child_slots.h"

#include "core/index/entry_names.h"
#include "core/index/entry_walks.h"

namespace nv {

ChildSlots::ChildSlots(const IndexStore& s, EntryId folder) {
  for (EntryId c : collect_live_children(s, s.first_child(folder))) by_name_.emplace(entry_name(s, c), c);
}

EntryId ChildSlots::take(const IndexStore& s, std::string_view name, bool is_folder) {
  auto [begin, end] = by_name_.equal_range(name);
  auto best = end;
  for (auto it = begin; it != end; ++it) {
    const EntryRecord& r = s.record(it->second);
    if (!r.live()) continue;
    if (best == end) {
      best = it;
      continue;
    }
    const EntryRecord& b = s.record(best->second);
    const bool same = r.folder() == is_folder, best_same = b.folder() == is_folder;
    // Kind outranks age: a folder row facing file 3 and folder 8 takes 8, and the smaller id
    // decides only when both match equally.
    if ((same && !best_same) || (same == best_same && it->second < best->second)) best = it;
  }
  if (best == end) return kNoEntry;
  const EntryId id = best->second;
  by_name_.erase(best);
  return id;
}

std::vector<EntryId> ChildSlots::leftovers() const {
  std::vector<EntryId> ids;
  ids.reserve(by_name_.size());
  for (const auto& [name, id] : by_name_) ids.push_back(id);
  return ids;
}

}  // namespace nv
