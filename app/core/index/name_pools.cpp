/*
 * Appends text to a list of fixed-size buffers and packs each position into one number, the pool
 * index above the offset. Interning only ever writes to the last pool, opening another when the
 * text does not fit. Pools added by a loader join the same list, so the newest of them becomes the
 * one that interning tries next.
 */
#include "core/index/name_pools.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nv {

void index_programming_error(const char* what) {
  std::fprintf(stderr, "index: %s\n", what);
  std::abort();
}

NamePools::NamePools(PoolLimits limits) : limits_(limits) {
  // A capacity of exactly 1 << kStringRefOffsetBits is accepted because the highest offset is one
  // less than the capacity.
  if (limits_.pool_capacity == 0 || limits_.pool_capacity > (1u << kStringRefOffsetBits) ||
      limits_.max_pools > 1024)
    index_programming_error("pool limits outside what a StringRef can address");
}

std::optional<StringRef> NamePools::intern(std::string_view text) {
  if (text.empty()) return StringRef{0};
  const std::uint64_t len = text.size();
  Pool* target = nullptr;
  if (!pools_.empty()) {
    Pool& last = pools_.back();
    // The pool's own capacity can be below the limit: one loaded with capacity equal to its length
    // takes nothing more.
    if (last.length + len <= last.capacity && last.length + len <= limits_.pool_capacity) target = &last;
  }
  if (target == nullptr) {
    // Refusing before the allocation leaves the pools unchanged on failure.
    if (pools_.size() >= limits_.max_pools || len > limits_.pool_capacity) return std::nullopt;
    Pool p;
    p.data = std::make_unique_for_overwrite<char[]>(limits_.pool_capacity);
    p.capacity = limits_.pool_capacity;
    pools_.push_back(std::move(p));
    target = &pools_.back();
  }
  const auto pool_number = static_cast<std::uint32_t>(pools_.size() - 1);
  const std::uint32_t offset = target->length;
  std::memcpy(target->data.get() + offset, text.data(), len);
  target->length += static_cast<std::uint32_t>(len);
  return (pool_number << kStringRefOffsetBits) | offset;
}

bool NamePools::is_valid(StringRef ref, std::uint32_t len) const {
  if (len == 0) return true;
  const std::uint32_t pool = ref >> kStringRefOffsetBits;
  const std::uint32_t offset = ref & kStringRefOffsetMask;
  if (pool >= pools_.size()) return false;
  const Pool& p = pools_[pool];
  // The sum is taken in 64 bits so that a huge length cannot wrap round and pass.
  if (std::uint64_t{offset} + len > p.length) return false;
  const char* s = p.data.get() + offset;
  if (is_continuation(s[0])) return false;
  // The byte after the text is tested only inside the used length. For a two-byte character,
  // length 1 is refused here and a start at its second byte above.
  if (offset + len < p.length && is_continuation(s[len])) return false;
  return true;
}

std::uint64_t NamePools::capacity_bytes() const {
  std::uint64_t sum = 0;
  for (const Pool& p : pools_) sum += p.capacity;
  return sum;
}

std::optional<std::span<char>> NamePools::add_loaded_pool(std::size_t length) {
  return add_loaded_pool(length, length);
}

std::optional<std::span<char>> NamePools::add_loaded_pool(std::size_t length, std::size_t capacity) {
  if (pools_.size() >= limits_.max_pools || length > limits_.pool_capacity) return std::nullopt;
  if (capacity < length || capacity > limits_.pool_capacity) return std::nullopt;
  Pool p;
  p.data = std::make_unique_for_overwrite<char[]>(capacity == 0 ? 1 : capacity);
  p.length = static_cast<std::uint32_t>(length);
  p.capacity = static_cast<std::uint32_t>(capacity);
  pools_.push_back(std::move(p));
  // The span survives growth of pools_, since moving a Pool moves only its pointer. The length
  // already counts these bytes, so the caller must fill them before any name is read.
  return std::span<char>(pools_.back().data.get(), length);
}

}  // namespace nv
