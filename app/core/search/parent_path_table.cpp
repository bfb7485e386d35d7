#include "core/search/parent_path_table.h"

#include <algorithm>
#include <atomic>

#include "core/base/parallel_blocks.h"
#include "core/index/entry_names.h"
#include "core/index/index_store.h"
#include "core/index/name_order.h"
#include "core/search/result_sorter.h"

namespace nv {

bool ParentPathTable::contains(EntryId parent) const {
  if (parent == kNoEntry) return has_none_;
  return parent < present_.size() && present_[parent] != 0;
}

std::string_view ParentPathTable::path(EntryId parent) const {
  if (parent == kNoEntry) return {};
  auto it = std::lower_bound(parents_.begin(), parents_.end(), parent);
  return paths_[static_cast<std::size_t>(it - parents_.begin())];
}

std::optional<ParentPathTable> build_parent_path_table(const IndexStore& store, std::span<const EntryId> ids,
                                                       std::uint64_t generation) {
  if (!SortGeneration::is_current(generation)) return std::nullopt;
  const std::size_t total = store.entry_total();
  ParentPathTable t;

  // Mark every parent of the list. Threads may mark one parent at once; they
  // all store the same byte, through atomic_ref so the races are defined.
  t.present_.assign(total, 0);
  std::atomic<bool> none{false};
  for_each_block(sort_block_count(ids.size()), [&](std::size_t b) {
    if (!SortGeneration::is_current(generation)) return;
    const std::size_t end = std::min(ids.size(), (b + 1) * kSortBlock);
    for (std::size_t i = b * kSortBlock; i < end; ++i) {
      const EntryId p = store.record(ids[i]).parent;
      if (p == kNoEntry) {
        none.store(true, std::memory_order_relaxed);
      } else {
        std::atomic_ref<std::uint8_t>(t.present_[p]).store(1, std::memory_order_relaxed);
      }
    }
  });
  if (!SortGeneration::is_current(generation)) return std::nullopt;
  t.has_none_ = none.load();

  // The distinct parents in id order, then their paths.
  for (std::size_t a = 0; a < total; a += kSortBlock * 8) {
    if (!SortGeneration::is_current(generation)) return std::nullopt;
    const std::size_t end = std::min(total, a + kSortBlock * 8);
    for (std::size_t p = a; p < end; ++p)
      if (t.present_[p]) t.parents_.push_back(static_cast<EntryId>(p));
  }
  const std::size_t distinct = t.parents_.size();
  t.paths_.resize(distinct);
  for_each_block(sort_block_count(distinct), [&](std::size_t b) {
    if (!SortGeneration::is_current(generation)) return;
    const std::size_t end = std::min(distinct, (b + 1) * kSortBlock);
    for (std::size_t i = b * kSortBlock; i < end; ++i)
      t.paths_[i] = build_entry_path(store, t.parents_[i], /*lower=*/true);
  });
  if (!SortGeneration::is_current(generation)) return std::nullopt;

  // Rank the paths: sort the positions of the distinct parents by path (the
  // none parent's empty path sorts first, before any real path), then number
  // them, equal paths sharing a number.
  std::vector<EntryId> by_path(distinct);
  for (std::size_t i = 0; i < distinct; ++i) by_path[i] = static_cast<EntryId>(i);
  auto path_order = [&](EntryId x, EntryId y) { return compare_name_bytes(t.paths_[x], t.paths_[y]); };
  if (!sort_ids_cancellable(by_path, path_order, generation)) return std::nullopt;

  t.ranks_ = std::make_unique_for_overwrite<std::uint32_t[]>(total);
  std::uint32_t rank = 0;
  t.none_rank_ = 0;
  const std::string* previous = nullptr;
  static const std::string kEmpty;
  if (t.has_none_) previous = &kEmpty;
  for (std::size_t k = 0; k < distinct; ++k) {
    if ((k % kSortBlock) == 0 && !SortGeneration::is_current(generation)) return std::nullopt;
    const std::string& path = t.paths_[by_path[k]];
    if (previous != nullptr && path != *previous) ++rank;
    t.ranks_[t.parents_[by_path[k]]] = rank;
    previous = &path;
  }
  if (!SortGeneration::is_current(generation)) return std::nullopt;
  return t;
}

}  // namespace nv
