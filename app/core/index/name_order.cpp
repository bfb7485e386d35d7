#include "core/index/name_order.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/parallel_sort.h>

namespace nv {

namespace {

// Ids are handed out to the threads in blocks of this many.
constexpr std::uint64_t kBlock = 8192;

// The first 8 bytes of a lower-cased name as a big-endian number, zero-padded.
// Comparing these numbers orders names as their bytes do whenever the numbers
// differ (padding with 0 sorts a shorter name first, as the order wants), so
// most comparisons of the sort never reach the pools.
std::uint64_t prefix_key(std::string_view name) {
  if (name.size() >= 8) {
    std::uint64_t v;
    std::memcpy(&v, name.data(), 8);
    return __builtin_bswap64(v);
  }
  std::uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v = (v << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  return v;
}

struct KeyedId {
  std::uint64_t key;
  EntryId id;
};

int compare_full(const IndexStore& s, EntryId a, EntryId b) {
  if (int c = compare_name_bytes(s.lower_name(a), s.lower_name(b))) return c;
  if (int c = compare_name_bytes(s.name(a), s.name(b))) return c;
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

bool name_order_less(const IndexStore& s, EntryId a, EntryId b) { return compare_full(s, a, b) < 0; }

BuiltNameOrder build_name_order(const IndexStore& s) {
  const std::uint64_t total = s.entry_total();
  const std::uint64_t blocks = (total + kBlock - 1) / kBlock;

  // Count the live entries of each block, then give each block its place.
  std::vector<std::uint64_t> offsets(blocks + 1, 0);
  tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, blocks), [&](const tbb::blocked_range<std::uint64_t>& r) {
    for (std::uint64_t b = r.begin(); b != r.end(); ++b) {
      std::uint64_t live = 0;
      const std::uint64_t end = std::min(total, (b + 1) * kBlock);
      for (std::uint64_t i = b * kBlock; i < end; ++i) live += s.record(static_cast<EntryId>(i)).live();
      offsets[b + 1] = live;
    }
  });
  for (std::uint64_t b = 0; b < blocks; ++b) offsets[b + 1] += offsets[b];
  const std::uint64_t live_total = offsets[blocks];

  std::vector<KeyedId> keyed(live_total);
  tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, blocks), [&](const tbb::blocked_range<std::uint64_t>& r) {
    for (std::uint64_t b = r.begin(); b != r.end(); ++b) {
      std::uint64_t out = offsets[b];
      const std::uint64_t end = std::min(total, (b + 1) * kBlock);
      for (std::uint64_t i = b * kBlock; i < end; ++i) {
        const auto id = static_cast<EntryId>(i);
        if (!s.record(id).live()) continue;
        keyed[out++] = KeyedId{prefix_key(s.lower_name(id)), id};
      }
    }
  });

  tbb::parallel_sort(keyed.begin(), keyed.end(), [&s](const KeyedId& a, const KeyedId& b) {
    if (a.key != b.key) return a.key < b.key;
    return compare_full(s, a.id, b.id) < 0;
  });

  BuiltNameOrder built;
  built.sorted_until = total;
  // Room for exactly the live entries: the memory estimate counts reserved slots.
  const std::uint64_t room = total >= s.removed_count() ? total - s.removed_count() : 0;
  built.order.reserve(std::max(room, live_total));
  built.order.resize(live_total);
  tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, live_total, kBlock),
                    [&](const tbb::blocked_range<std::uint64_t>& r) {
                      for (std::uint64_t i = r.begin(); i != r.end(); ++i) built.order[i] = keyed[i].id;
                    });
  return built;
}

void refresh_name_order(IndexStore& s) {
  BuiltNameOrder built = build_name_order(s);
  s.install_name_order(std::move(built.order), built.sorted_until);
}

std::size_t find_name_in_sorted(std::span<const EntryId> slice, const IndexStore& s, std::string_view lower_key) {
  if (slice.empty()) return 0;
  auto less = [&](std::size_t pos) { return compare_name_bytes(s.lower_name(slice[pos]), lower_key) < 0; };
  std::size_t base = 0;
  std::size_t size = slice.size();
  while (size > 1) {
    const std::size_t half = size / 2;
    if (less(base + half)) base += half;
    size -= half;
  }
  if (less(base)) ++base;
  return base;
}

}  // namespace nv
