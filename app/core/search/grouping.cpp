#include "core/search/grouping.h"

#include <algorithm>

#include "core/index/index_store.h"
#include "core/search/result_orders.h"
#include "core/search/result_sorter.h"

namespace nv {

namespace {

struct SizeSlot {
  std::vector<EntryId> members;  // empty until a second file of the size turns up
  std::size_t slot = 0;          // where the current representative sits in the output
};

// Members into group order. The order is total, so every method gives the same
// list: the parallel sort for very large groups, an unstable sort for middling
// ones and insertion sort for a handful.
bool sort_members(const IndexStore& s, std::vector<EntryId>& members, std::uint64_t generation) {
  const GroupOrderCmp order{s};
  if (members.size() > kSortBlock) return sort_ids_cancellable(members, order, generation);
  if (members.size() > kShortRange) {
    std::sort(members.begin(), members.end(), [&](EntryId a, EntryId b) { return order(a, b) < 0; });
  } else {
    sort_short_range(members.data(), members.data() + members.size(), order);
  }
  return true;
}

}  // namespace

std::optional<GroupedMatches> group_identical_files(const IndexStore& s, std::span<const EntryId> matches,
                                                    std::uint64_t generation) {
  if (!SortGeneration::is_current(generation)) return std::nullopt;
  GroupedMatches out;
  out.list.reserve(matches.size());
  out.info.input_count = matches.size();
  std::unordered_map<std::uint64_t, SizeSlot> table;

  const std::size_t n = matches.size();
  // The walk reads the record and name of every id in list order, which is
  // random memory order: ask for them a few ids ahead.
  auto prefetch = [&](std::size_t p) {
    if (p + 16 < n) __builtin_prefetch(&s.record(matches[p + 16]));
    if (p + 8 < n) {
      const EntryRecord& r = s.record(matches[p + 8]);
      const std::uint32_t pool = r.name_ref >> kStringRefOffsetBits;
      if (pool < s.pools().pool_count())
        __builtin_prefetch(s.pools().pool_bytes(pool).data() + (r.name_ref & kStringRefOffsetMask));
    }
  };
  std::size_t m = 0;
  while (m < n) {
    // One run of equal names (as stored).
    if (!SortGeneration::is_current(generation)) return std::nullopt;
    prefetch(m);
    const std::string_view name = s.name(matches[m]);
    std::size_t end = m + 1;
    while (end < n) {
      if (end % kSortBlock == 0 && !SortGeneration::is_current(generation)) return std::nullopt;
      prefetch(end);
      if (s.name(matches[end]) != name) break;
      ++end;
    }
    if (end - m == 1) {
      out.list.push_back(matches[m]);
      m = end;
      continue;
    }

    for (std::size_t p = m; p < end; ++p) {
      if ((p - m) % kSortBlock == 0 && !SortGeneration::is_current(generation)) return std::nullopt;
      const EntryId id = matches[p];
      const EntryRecord& r = s.record(id);
      if (r.is_folder != 0) {
        out.list.push_back(id);
        continue;
      }
      auto [it, inserted] = table.try_emplace(std::uint64_t{r.size});
      SizeSlot& entry = it->second;
      if (inserted) {
        entry.slot = out.list.size();
        out.list.push_back(id);
        continue;
      }
      const EntryId held = out.list[entry.slot];
      if (entry.members.empty()) entry.members.push_back(held);
      entry.members.push_back(id);
      if (r.mtime > s.record(held).mtime) out.list[entry.slot] = id;
    }

    for (auto& [size, entry] : table) {
      if (entry.members.empty()) continue;
      if (!SortGeneration::is_current(generation)) return std::nullopt;
      const EntryId rep = out.list[entry.slot];
      if (!sort_members(s, entry.members, generation)) return std::nullopt;
      out.info.hidden += entry.members.size() - 1;
      out.info.groups.emplace(rep, std::move(entry.members));
    }
    table.clear();
    m = end;
  }

  if (!sort_ids_cancellable(out.list, NameOrderCmp{s}, generation)) return std::nullopt;
  if (!SortGeneration::is_current(generation)) return std::nullopt;
  return out;
}

}  // namespace nv
