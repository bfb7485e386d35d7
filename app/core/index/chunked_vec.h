#pragma once
// A growable table addressed by EntryId whose items never move.
//
// Items live in chunks allocated whole for exactly 65,536 items; item n is in
// chunk n >> 16 at slot n & 0xFFFF. Growth appends a chunk and never copies
// what is stored, so a table of tens of millions of entries grows without a
// pause and pointers into it stay valid.
//
// A chunk is raw storage, never constructed item by item: T must be trivially
// copyable and destructible (plain records and ids), so the storage holds its
// items as soon as it is allocated, and a new chunk costs no pass over its
// 65,536 slots (a 2,000,000-entry load would otherwise write 68 MB of default
// records, on one thread, only to overwrite them).
//
// Not synchronised: the owner (IndexStore, behind SharedIndex) guards it.

#include <cstdint>
#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

namespace nv {

template <class T>
class ChunkedVec {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  static constexpr unsigned kChunkBits = 16;
  static constexpr std::uint64_t kChunkSize = std::uint64_t{1} << kChunkBits;
  static constexpr std::uint64_t kSlotMask = kChunkSize - 1;

  std::uint64_t size() const { return size_; }
  std::size_t chunk_count() const { return chunks_.size(); }
  // Reserved slots of the list of chunks (what the memory estimate counts).
  std::size_t chunk_list_capacity() const { return chunks_.capacity(); }
  std::uint64_t reserved_items() const { return chunks_.size() * kChunkSize; }

  void push_back(const T& value) {
    if (size_ == reserved_items()) chunks_.push_back(new_chunk());
    chunks_.back()[size_ & kSlotMask] = value;
    ++size_;
  }

  // Grows to n items; the new ones are left unset, for a caller that writes
  // every one of them before reading (the index file loader, chunk by chunk).
  // REQUIRES: n >= size()
  void resize_for_overwrite(std::uint64_t n) {
    while (reserved_items() < n) chunks_.push_back(new_chunk());
    size_ = n;
  }

  // The items of chunk c: ids [c << kChunkBits, ...), at most kChunkSize of
  // them, the last chunk cut at size(). Distinct chunks may be written from
  // distinct threads. REQUIRES: c < chunk_count()
  std::span<T> chunk(std::size_t c) {
    const std::uint64_t first = std::uint64_t{c} << kChunkBits;
    return {chunks_[c].get(), static_cast<std::size_t>(std::min(kChunkSize, size_ - first))};
  }

  // REQUIRES: i < size()
  T& operator[](std::uint64_t i) { return chunks_[i >> kChunkBits][i & kSlotMask]; }
  const T& operator[](std::uint64_t i) const { return chunks_[i >> kChunkBits][i & kSlotMask]; }

 private:
  struct FreeChunk {
    void operator()(T* p) const { ::operator delete(p); }
  };
  using Chunk = std::unique_ptr<T[], FreeChunk>;

  static Chunk new_chunk() { return Chunk(static_cast<T*>(::operator new(kChunkSize * sizeof(T)))); }

  std::vector<Chunk> chunks_;
  std::uint64_t size_ = 0;
};

}  // namespace nv
