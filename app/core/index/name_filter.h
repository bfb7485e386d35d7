#pragma once
// NameFilter: a small summary of the lower-cased names of every block of 256
// consecutive ids, so that a search for a rare word can pass over whole
// blocks without reading their records or names.
//
// Each block has a set of 8,192 bits; every trigram (three consecutive bytes)
// of every lower-cased name in the block sets one bit, chosen by a hash. A
// block whose set lacks the bit of some trigram of a word holds no name with
// that word (no false negatives); a block that has them all may or may not
// (false positives are checked by the ordinary matching). Removing an entry
// leaves its bits: the set stays a superset, which is all a reader relies on.
//
// Size: 4 bytes per id (1 KiB per block), allocated a block at a time and
// never moved. With about fifteen trigrams a name, a third of a block's bits
// are set, so a word of four or more bytes passes over most blocks that lack
// it. Small blocks matter for words found a few thousand times: a match
// makes its whole block be read.
//
// Threads: not synchronised; the owner (IndexStore, behind SharedIndex) adds
// under the write lock and readers test under the read lock.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/index/entry_record.h"

namespace nv {

class NameFilter {
 public:
  static constexpr unsigned kBlockIdBits = 8;
  static constexpr std::uint64_t kBlockIds = std::uint64_t{1} << kBlockIdBits;  // 256
  static constexpr unsigned kHashBits = 13;
  static constexpr std::size_t kWordsPerBlock = (std::size_t{1} << kHashBits) / 64;  // 128

  NameFilter() = default;
  NameFilter(NameFilter&&) noexcept = default;
  NameFilter& operator=(NameFilter&&) noexcept = default;

  // Records the trigrams of `lower_name` for `id`, growing to its block.
  void add(EntryId id, std::string_view lower_name);

  // Makes room for the blocks of ids below `total` (empty sets).
  void grow_to(std::uint64_t total);

  // Number of blocks with a set; ids of block b are [b·256, (b + 1)·256).
  std::size_t block_count() const { return blocks_.size(); }

  // Whether block `b` has every bit of `bits` (trigram_bits of a word).
  // A block past the end has none (nothing was added there), so it answers
  // true only for an empty list.
  bool block_has_all(std::size_t b, std::span<const std::uint16_t> bits) const {
    if (bits.empty()) return true;
    if (b >= blocks_.size()) return false;
    const std::uint64_t* w = blocks_[b].get();
    for (std::uint16_t bit : bits)
      if (((w[bit >> 6] >> (bit & 63)) & 1u) == 0) return false;
    return true;
  }

  // Bytes held by the sets and the list of them.
  std::uint64_t memory_bytes() const;

  // Words of block `b`, for a builder that fills one block from one thread.
  std::uint64_t* block_words(std::size_t b) { return blocks_[b].get(); }

 private:
  std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
};

// The bit of one trigram.
inline std::uint16_t trigram_bit(unsigned char a, unsigned char b, unsigned char c) {
  const std::uint32_t t = std::uint32_t{a} | (std::uint32_t{b} << 8) | (std::uint32_t{c} << 16);
  return static_cast<std::uint16_t>((t * 0x9E3779B1u) >> (32 - NameFilter::kHashBits));
}

// Sets the bits of the trigrams of `text` in a block's words.
void add_trigram_bits(std::uint64_t* words, std::string_view text);

// The bits of the trigrams of a word (already lower-cased as the names are),
// sorted and without repeats; empty for a word of fewer than three bytes,
// which no block can be passed over for.
std::vector<std::uint16_t> trigram_bits(std::string_view word);

}  // namespace nv
