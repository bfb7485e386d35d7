/*
 * Copies or reverses a list of ids in blocks, giving up at the first check that finds the
 * request's generation outdated.
 */
#include "core/search/result_sorter.h"

namespace nv {

std::optional<std::vector<EntryId>> copy_ids_cancellable(std::span<const EntryId> source, bool reverse,
                                                         std::uint64_t generation) {
  std::vector<EntryId> out;
  out.reserve(source.size());
  if (!reverse) {
    for (std::size_t a = 0; a < source.size(); a += kSortBlock) {
      if (!SortGeneration::is_current(generation)) return std::nullopt;
      const std::size_t end = std::min(source.size(), a + kSortBlock);
      out.insert(out.end(), source.begin() + a, source.begin() + end);
    }
  } else {
    // Blocks are cut from the end: 10000 ids give positions 9999 down to 1808, then 1807 down to
    // 0.
    for (std::size_t c = source.size(); c > 0;) {
      if (!SortGeneration::is_current(generation)) return std::nullopt;
      // Comparing first keeps the unsigned subtraction from wrapping on the last, shorter block.
      const std::size_t start = c > kSortBlock ? c - kSortBlock : 0;
      out.insert(out.end(), std::make_reverse_iterator(source.begin() + c),
                 std::make_reverse_iterator(source.begin() + start));
      c = start;
    }
  }
  if (!SortGeneration::is_current(generation)) return std::nullopt;
  return out;
}

bool reverse_ids_cancellable(std::vector<EntryId>& ids, std::uint64_t generation) {
  const std::size_t n = ids.size();
  // An odd count leaves the middle id in place: 5 ids swap (0,4) and (1,3).
  const std::size_t pairs = n / 2;
  for (std::size_t i0 = 0; i0 < pairs; i0 += kSortBlock) {
    if (!SortGeneration::is_current(generation)) return false;
    const std::size_t i1 = std::min(pairs, i0 + kSortBlock);
    for (std::size_t i = i0; i < i1; ++i) std::swap(ids[i], ids[n - 1 - i]);
  }
  return SortGeneration::is_current(generation);
}

}  // namespace nv
