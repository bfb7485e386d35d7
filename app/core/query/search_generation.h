#pragma once
// How searches learn that a newer one has started.
//
// SortGeneration: one process-wide counter, 0 at start, written only by the
// GUI thread with the window's newest generation, read by any thread without a
// lock. Relaxed loads and stores suffice: no data is handed over through it,
// it only grows, and each reader merely asks whether it still equals one
// number; a stale read delays a cancellation by one block at most.
//
// search_tls_slot: one value per thread, 0 until set. The search worker stores
// its request's generation in its own slot right before compiling, and every
// content term compiled on that thread records it, so that the term reads
// files only while that search is current. Other threads never set theirs: a
// query they compile (to learn whether it reads files) holds generation 0 and
// is never evaluated.

#include <atomic>
#include <cstdint>

namespace nv {

class SortGeneration {
 public:
  static std::uint64_t load() { return value_.load(std::memory_order_relaxed); }
  // REQUIRES: the GUI thread (or a test standing in for it).
  static void store(std::uint64_t generation) { value_.store(generation, std::memory_order_relaxed); }
  // Whether work for `generation` is still wanted.
  static bool is_current(std::uint64_t generation) { return load() == generation; }

 private:
  static inline std::atomic<std::uint64_t> value_{0};
};

// The calling thread's generation slot.
inline std::uint64_t& search_tls_slot() {
  thread_local std::uint64_t slot = 0;
  return slot;
}

}  // namespace nv
