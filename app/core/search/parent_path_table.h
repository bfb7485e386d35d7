#pragma once
// ParentPathTable: the lower-cased parent folder paths that a sort by Path
// reads, built once for one list right before its sort and dropped after it.
//
// It holds one entry per distinct parent of the list (the none parent of roots
// included, with the empty path). Besides each path it keeps the path's rank:
// its position among the distinct paths in byte order, equal paths sharing a
// rank. Comparing two ranks answers exactly what comparing the two paths by
// bytes would, so the Path comparison never touches a path text: the long
// common prefixes of sibling folders are compared once per distinct pair while
// the table is built, not once per comparison of the sort.
//
// Layout: a direct-address table by parent id (4 bytes per entry of the index,
// written only for the parents present) instead of a general hash map, since a
// comparison looks up two parents and the sort makes tens of millions of them.
//
// Threads: built on the search worker (its steps run on the search pool); read
// by every pool thread of the sort at once and never changed after building.
// REQUIRES: the SharedIndex read lock while building.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/index/entry_record.h"

namespace nv {

class IndexStore;

class ParentPathTable {
 public:
  ParentPathTable() = default;
  ParentPathTable(ParentPathTable&&) noexcept = default;
  ParentPathTable& operator=(ParentPathTable&&) noexcept = default;

  // The rank of a parent's path among the table's distinct paths (0 first).
  // REQUIRES: contains(parent); there is no fallback for a missing parent.
  std::uint32_t rank(EntryId parent) const { return parent == kNoEntry ? none_rank_ : ranks_[parent]; }

  // A cache hint for rank(parent).
  void prefetch_rank(EntryId parent) const {
    if (parent != kNoEntry) __builtin_prefetch(&ranks_[parent]);
  }

  // Whether the table holds the parent (kNoEntry included).
  bool contains(EntryId parent) const;
  // The lower-cased path of the parent folder; empty for kNoEntry.
  // REQUIRES: contains(parent).
  std::string_view path(EntryId parent) const;
  // The number of distinct parents held.
  std::size_t size() const { return parents_.size() + (has_none_ ? 1 : 0); }

 private:
  friend std::optional<ParentPathTable> build_parent_path_table(const IndexStore&, std::span<const EntryId>,
                                                                std::uint64_t);
  std::unique_ptr<std::uint32_t[]> ranks_;  // by parent id; meaningful only where present_ is 1
  std::vector<std::uint8_t> present_;       // by parent id
  std::vector<EntryId> parents_;            // the distinct parents other than none, ascending
  std::vector<std::string> paths_;          // their paths, in the order of parents_
  std::uint32_t none_rank_ = 0;
  bool has_none_ = false;
};

// Builds the table for the parents of `ids`, in steps of 8192 ids (and of 8192
// distinct parents), each step first checking that `generation` is still the
// current search generation. nullopt when a check found it was not: nothing is
// left behind. REQUIRES: the read lock; every id below the entry total.
std::optional<ParentPathTable> build_parent_path_table(const IndexStore& store, std::span<const EntryId> ids,
                                                       std::uint64_t generation);

}  // namespace nv
