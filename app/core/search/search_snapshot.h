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
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace nv {

class IndexStore;

// An allocator whose default construction leaves a trivial item as it is, so
// that growing a list does not first write zeros over it. The snapshot lists
// are tens of megabytes that parallel blocks fill right after; zeroing them on
// the worker thread first would cost a serial pass over all of it per search.
template <class T, class Base = std::allocator<T>>
class UninitializedAllocator : public Base {
  using Traits = std::allocator_traits<Base>;

 public:
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U, typename Traits::template rebind_alloc<U>>;
  };
  using Base::Base;
  UninitializedAllocator() = default;

  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    Traits::construct(static_cast<Base&>(*this), p, std::forward<Args>(args)...);
  }
};

// Indexed by EntryId; read like a std::vector.
using ParentList = std::vector<std::uint32_t, UninitializedAllocator<std::uint32_t>>;
using FolderFlagList = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

struct ParentSnapshot {
  ParentList parents;         // kNoEntry for none
  FolderFlagList folder_flags;  // 1 folder, 0 file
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
