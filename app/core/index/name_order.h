#pragma once
// NameOrder: the ids of the live entries sorted by name, so that the entries
// whose lower-cased name begins with a literal prefix lie together and a search
// for such a prefix matches only that range (plus the entries added after the
// order was built, ids >= sorted_until(), which are matched without it).
//
// Order (total, so every sort gives the same list): lower-cased name bytes,
// then stored name bytes, then id. Names compare as unsigned bytes over the
// shorter length, the shorter first when that part is equal; never by locale.
//
// An order may still hold ids removed after it was built; every user skips
// removed entries.
//
// Threads: build_name_order() reads the store from the worker threads of the
// current oneTBB arena (the caller's NamedPool when called inside one, else the
// process-wide pool) under one read lock held by the caller, and writes nothing
// until the list is complete. Installing needs the write lock only for the two
// assignments, so a save builds under the read lock and searches keep running.

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "core/index/index_store.h"

namespace nv {

// <0, 0 or >0 as a sorts before, with or after b (unsigned bytes, shorter first).
inline int compare_name_bytes(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  if (n != 0) {
    if (int c = std::memcmp(a.data(), b.data(), n)) return c;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The order's comparison of two entries.
bool name_order_less(const IndexStore& s, EntryId a, EntryId b);

struct BuiltNameOrder {
  std::vector<EntryId> order;
  std::uint64_t sorted_until = 0;  // the entry total the order was built for
};

// Collects the live ids and sorts them in parallel. REQUIRES: the read lock.
BuiltNameOrder build_name_order(const IndexStore& s);

// Builds and installs. REQUIRES: the write lock.
void refresh_name_order(IndexStore& s);

// The first position of `slice` whose entry's lower-cased name is not less
// than `lower_key` (already lower-cased); slice.size() when there is none.
// The caller finds the end of its range itself.
std::size_t find_name_in_sorted(std::span<const EntryId> slice, const IndexStore& s, std::string_view lower_key);

}  // namespace nv
