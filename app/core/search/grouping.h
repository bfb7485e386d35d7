#pragma once
// Grouping identical files: files with exactly the same name (as stored, byte
// for byte, case-sensitive) and the same size collapse into one row that
// stands for the group. Contents are never compared; folders are never
// grouped; the modification time only chooses the representative.
//
// Group order is compare_by_group (result_orders.h): newest first, then the
// name order. A group's representative is always its first member in group
// order: among the newest members, the one first in name order.
//
// Threads: group_identical_files runs on the search worker, inside its pool;
// only the member sort of a group of more than 8192 files and the final name
// sort run in parallel. REQUIRES: the SharedIndex read lock for the whole call.
// It keeps nothing between calls; a GroupInfo never changes once made and is
// shared by the worker's cache, results and the window.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/index/entry_record.h"

namespace nv {

class IndexStore;

struct GroupInfo {
  // Representative -> every member of its group (two or more, the
  // representative first), in group order.
  std::unordered_map<EntryId, std::vector<EntryId>> groups;
  std::uint64_t input_count = 0;  // ids handed to grouping
  std::uint64_t hidden = 0;       // sum over groups of (members - 1)
};

struct GroupedMatches {
  // In name order: every folder, every file without an identical partner, and
  // one representative per group.
  std::vector<EntryId> list;
  GroupInfo info;
};

// Groups the matches (ids in name order, compare_by_name). Checks that
// `generation` is still the current search generation before each run of equal
// names, every 8192 ids inside runs, before each group's member sort and in
// the sorts; nullopt as soon as a check finds it is not.
std::optional<GroupedMatches> group_identical_files(const IndexStore& store, std::span<const EntryId> matches,
                                                    std::uint64_t generation);

}  // namespace nv
