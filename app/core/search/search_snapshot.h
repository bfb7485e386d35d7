#pragma once
// The snapshot of parents and folder flags that travels with every search
// result: the parent and is_folder byte of every record of the index, removed
// ones included, position k for id k, so that the window can look entries up
// by id without the index lock.
//
// Threads: taken by the search worker under the SharedIndex read lock, in
// parallel steps of 8192 records on its pool, each step first checking that the
// request is still current. The lists never change once made.

#include <cstdint>
#include <optional>
#include <vector>

namespace nv {

class IndexStore;

struct ParentSnapshot {
  std::vector<std::uint32_t> parents;     // kNoEntry for none
  std::vector<std::uint8_t> folder_flags;  // 1 folder, 0 file
};

// The snapshot of the first `total` records; nullopt when a check found
// `generation` no longer current. REQUIRES: the read lock; total <= entry total.
std::optional<ParentSnapshot> snapshot_parents(const IndexStore& store, std::uint64_t total,
                                               std::uint64_t generation);

// Writes the positions [begin, end) of a snapshot whose lists already have
// room for them. False when a check found `generation` no longer current (the
// range is then partly written). Matching writes the records it reads through
// the same lists, so the worker takes only what matching did not cover.
// REQUIRES: the read lock; end <= both lists' sizes and the entry total.
bool fill_parent_snapshot(const IndexStore& store, ParentSnapshot& snap, std::uint64_t begin, std::uint64_t end,
                          std::uint64_t generation);

}  // namespace nv
