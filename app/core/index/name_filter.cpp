/*
 * Hashes names into per-block bit sets and search words into bit lists to test against them. Both
 * go through trigram_bit, so a change to the hash must reach both together.
 */
#include "core/index/name_filter.h"

#include <algorithm>

namespace nv {

void add_trigram_bits(std::uint64_t* words, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  // Adding to i avoids size() - 2, which would wrap around for texts under two bytes.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const std::uint16_t bit = trigram_bit(p[i], p[i + 1], p[i + 2]);
    words[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
}

void NameFilter::grow_to(std::uint64_t total) {
  // Rounds up: 257 ids need (257 + 255) >> 8 = 2 blocks.
  const std::uint64_t needed = (total + kBlockIds - 1) >> kBlockIdBits;
  while (blocks_.size() < needed) blocks_.push_back(std::make_unique<std::uint64_t[]>(kWordsPerBlock));
}

void NameFilter::add(EntryId id, std::string_view lower_name) {
  if (lower_name.size() < 3) return;
  const std::size_t b = id >> kBlockIdBits;
  // Id 600 lies in block 2, so the table grows to 768 ids, three blocks.
  if (b >= blocks_.size()) grow_to((std::uint64_t{b} + 1) << kBlockIdBits);
  add_trigram_bits(blocks_[b].get(), lower_name);
}

std::uint64_t NameFilter::memory_bytes() const {
  return blocks_.size() * kWordsPerBlock * 8 + blocks_.capacity() * sizeof(blocks_[0]);
}

std::vector<std::uint16_t> trigram_bits(std::string_view word) {
  std::vector<std::uint16_t> bits;
  const auto* p = reinterpret_cast<const unsigned char*>(word.data());
  for (std::size_t i = 0; i + 2 < word.size(); ++i) bits.push_back(trigram_bit(p[i], p[i + 1], p[i + 2]));
  std::sort(bits.begin(), bits.end());
  bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
  return bits;
}

}  // namespace nv
