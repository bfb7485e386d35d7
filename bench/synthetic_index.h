#pragma once
// A synthetic index like a disk's, for the benchmarks that save, load or start
// over a whole index: a root, 8 levels of 3 subfolders, files spread over the
// deepest folders with names from bench_common.h, and the name order built.
// The same seed gives the same store, so figures of different programs compare.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "core/index/index_store.h"
#include "core/index/name_order.h"

namespace bench {

// `entries` entries under a root named `root`; with `remove_every` above 0,
// one entry in that many (from id 20000 on) is removed.
inline nv::IndexStore make_synthetic_store(const std::string& root, std::uint64_t entries,
                                           std::uint64_t remove_every = 0) {
  nv::IndexStore s;
  std::mt19937_64 rng(20240611);
  std::vector<nv::EntryId> level{s.insert_entry_next(root, nv::kNoEntry, true, 0, 0)};
  for (int depth = 1; depth <= 8 && s.entry_total() < entries; ++depth) {
    std::vector<nv::EntryId> next;
    for (nv::EntryId parent : level)
      for (int k = 0; k < 3; ++k)
        next.push_back(s.insert_entry_next(file_like_name(rng, true), parent, true, 0, 1700000000 + depth));
    level = std::move(next);
  }
  for (std::uint64_t i = 0; s.entry_total() < entries; ++i)
    s.insert_entry_next(file_like_name(rng, false), level[i % level.size()], false, rng() % 1000000,
                        1600000000 + static_cast<std::int64_t>(rng() % 100000000));
  if (remove_every > 0) {
    std::vector<nv::EntryId> gone;
    for (std::uint64_t id = 20000; id < s.entry_total(); id += remove_every) gone.push_back(static_cast<nv::EntryId>(id));
    s.remove_entries(gone);
  }
  nv::refresh_name_order(s);
  return s;
}

}  // namespace bench
