#pragma once
// Comparing two indexes built from the same tree (the scan benchmark's
// verification): by every record, or by hashes of the live lower-cased paths.
//
// Call under the SharedIndex read lock.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/index/index_store.h"

namespace nv {

struct CompareRecord {
  std::string path;         // full path as stored
  std::string parent_path;  // parent's full path as stored; empty for a root
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  bool is_folder = false;
  std::string lower_name;

  bool operator==(const CompareRecord&) const = default;
};

// One record per entry, removed ones included, stably sorted by path bytes,
// folder flag (files first), size, time, parent path bytes, lower-cased name.
std::vector<CompareRecord> index_records_for_compare(const IndexStore& s);

struct PathHashValue {
  std::uint64_t size = 0;
  bool is_folder = false;
  std::int64_t mtime = 0;

  bool operator==(const PathHashValue&) const = default;
};
// For each live entry of [begin, end): lower_path_hash() of its lower-cased
// full path -> size, folder flag, time.
std::unordered_map<std::uint64_t, PathHashValue> live_path_hash_map(const IndexStore& s, EntryId begin, EntryId end);

// True for a live entry whose path hash is not in `hashes` (an empty set gives
// true); false for a removed entry.
bool path_hash_missing(const IndexStore& s, EntryId id, const std::unordered_set<std::uint64_t>& hashes);

// Live entries of [begin, end) whose name, lower-cased with the full Unicode
// mapping, ends with `suffix`.
std::uint64_t count_names_with_suffix(const IndexStore& s, EntryId begin, EntryId end, std::string_view suffix);

}  // namespace nv
