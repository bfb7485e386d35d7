/*
 * Copies parents and folder flags from the records into two lists indexed by id, in parallel
 * blocks that stop contributing once the request is stale.
 */
#include "core/search/search_snapshot.h"

#include "core/base/parallel_blocks.h"
#include "core/index/index_store.h"
#include "core/search/result_sorter.h"

namespace nv {

bool fill_parent_snapshot(const IndexStore& store, ParentSnapshot& snap, std::uint64_t begin, std::uint64_t end,
                          std::uint64_t generation) {
  if (!SortGeneration::is_current(generation)) return false;
  // An end at or below begin counts as zero, since the unsigned subtraction would wrap.
  const std::uint64_t count = end > begin ? end - begin : 0;
  for_each_block(sort_block_count(count), [&](std::size_t b) {
    if (!SortGeneration::is_current(generation)) return;
    const std::uint64_t first = begin + b * kSortBlock;
    // With begin 5000 and end 15000, the blocks cover 5000 to 13191 and 13192 to 14999.
    const std::uint64_t last = std::min<std::uint64_t>(end, first + kSortBlock);
    for (std::uint64_t k = first; k < last; ++k) {
      const EntryRecord& r = store.record(static_cast<EntryId>(k));
      snap.parents[k] = r.parent;
      snap.folder_flags[k] = r.is_folder;
    }
  });
  // A block that found the request stale left its positions unwritten; generations only rise, so
  // this check then fails too.
  return SortGeneration::is_current(generation);
}

std::optional<ParentSnapshot> snapshot_parents(const IndexStore& store, std::uint64_t total,
                                               std::uint64_t generation) {
  if (!SortGeneration::is_current(generation)) return std::nullopt;
  ParentSnapshot snap;
  snap.parents.resize(total);
  snap.folder_flags.resize(total);
  // On failure some items may still be unset, so both lists are dropped.
  if (!fill_parent_snapshot(store, snap, 0, total, generation)) return std::nullopt;
  return snap;
}

}  // namespace nv
