#include "core/search/search_snapshot.h"

#include "core/index/index_store.h"
#include "core/search/result_sorter.h"

namespace nv {

std::optional<ParentSnapshot> snapshot_parents(const IndexStore& store, std::uint64_t total,
                                               std::uint64_t generation) {
  if (!SortGeneration::is_current(generation)) return std::nullopt;
  ParentSnapshot snap;
  snap.parents.resize(total);
  snap.folder_flags.resize(total);
  sorter_detail::for_each_block(sort_block_count(total), [&](std::size_t b) {
    if (!SortGeneration::is_current(generation)) return;
    const std::size_t end = std::min<std::size_t>(total, (b + 1) * kSortBlock);
    for (std::size_t k = b * kSortBlock; k < end; ++k) {
      const EntryRecord& r = store.record(static_cast<EntryId>(k));
      snap.parents[k] = r.parent;
      snap.folder_flags[k] = r.is_folder;
    }
  });
  if (!SortGeneration::is_current(generation)) return std::nullopt;
  return snap;
}

}  // namespace nv
