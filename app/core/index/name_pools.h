#pragma once
// The name pools: every entry's name bytes, appended into a few large buffers.
//
// Each pool is allocated once with its full capacity (4 MiB) and only ever
// appended to, so name bytes never move: a std::string_view into a pool stays
// valid for as long as the store lives, even while more names are interned
// (the caller still needs the SharedIndex lock to read them). Bytes of removed
// entries stay where they are.
//
// Not synchronised: the owner (IndexStore, behind SharedIndex) guards it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/index/entry_record.h"

namespace nv {

struct PoolLimits {
  std::uint32_t pool_capacity = 4u << 20;  // bytes per pool; at most 4 MiB
  std::uint32_t max_pools = 1024;          // at most 1024
};

class NamePools {
 public:
  explicit NamePools(PoolLimits limits = {});

  // Appends the text and gives its reference; the empty text gives 0 and never
  // fails. The last pool takes the text when it fits; earlier pools are never
  // revisited. nullopt when a new pool is needed and the limit is reached.
  std::optional<StringRef> intern(std::string_view text);

  // The text of a (reference, length) pair. Length 0 gives the empty text.
  // REQUIRES: is_valid(ref, len); otherwise the program stops.
  std::string_view decode(StringRef ref, std::uint32_t len) const {
    if (len == 0) return {};
    const std::uint32_t pool = ref >> kStringRefOffsetBits;
    const std::uint32_t offset = ref & kStringRefOffsetMask;
    if (pool >= pools_.size()) index_programming_error("name reference names no pool");
    const Pool& p = pools_[pool];
    if (std::uint64_t{offset} + len > p.length) index_programming_error("name reference outside its pool");
    const char* s = p.data.get() + offset;
    if (is_continuation(s[0]) || (offset + len < p.length && is_continuation(s[len])))
      index_programming_error("name reference cuts a character");
    return {s, len};
  }

  // Whether decode() would accept the pair (the index file loader checks every
  // record with it).
  bool is_valid(StringRef ref, std::uint32_t len) const;

  std::size_t pool_count() const { return pools_.size(); }
  std::string_view pool_bytes(std::size_t i) const { return {pools_[i].data.get(), pools_[i].length}; }
  // The whole allocation of pool i, bytes past its length included (their
  // values are unspecified): a scan may read ahead of a name up to its end.
  std::span<const char> pool_room(std::size_t i) const { return {pools_[i].data.get(), pools_[i].capacity}; }
  // Sum of the pools' capacities (reserved, not used, bytes).
  std::uint64_t capacity_bytes() const;
  std::size_t pool_list_capacity() const { return pools_.capacity(); }
  const PoolLimits& limits() const { return limits_; }

  // For the index file loader: appends a pool of exactly `length` bytes and
  // gives it to be filled; names added later go into new pools. nullopt when
  // the pool count or the length is over the limits.
  std::optional<std::span<char>> add_loaded_pool(std::size_t length);
  // The same with room for `capacity` bytes (at least `length`, at most the
  // pool capacity of the limits): the loader gives the last pool its full
  // capacity so that names added later fill it before a new pool is opened.
  std::optional<std::span<char>> add_loaded_pool(std::size_t length, std::size_t capacity);

 private:
  struct Pool {
    std::unique_ptr<char[]> data;
    std::uint32_t length = 0;
    std::uint32_t capacity = 0;
  };
  static bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

  PoolLimits limits_;
  std::vector<Pool> pools_;
};

}  // namespace nv
