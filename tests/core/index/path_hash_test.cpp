/*
 * Pins siphash and lower_path_hash to fixed values, so that a change in rounds, byte order or tail
 * handling shows up.
 */
#include "core/index/path_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace nv {
namespace {

std::string counting_bytes(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// The reference vectors of SipHash-2-4: key 00 01 .. 0f, message 00 01 .. n-1.
TEST(PathHash, SipHash24ReferenceVectors) {
  // The key bytes are read in little-endian order, so byte 00 is the lowest byte of k0 and 08 the
  // lowest of k1.
  const std::uint64_t k0 = 0x0706050403020100ULL;
  const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  // Length 0 tests the padding alone; 15 is one whole eight-byte word and the longest possible
  // tail, seven bytes.
  struct Case {
    size_t len;
    std::uint64_t want;
  } cases[] = {
      {0, 0x726fdb47dd0e0e31ULL}, {1, 0x74f839c593dc67fdULL}, {2, 0x0d6c8009d9a94f5aULL},
      {3, 0x85676696d7fb7e2dULL}, {15, 0xa129ca6149be45e5ULL},
  };
  for (const auto& c : cases) EXPECT_EQ(siphash(counting_bytes(c.len), k0, k1, 2, 4), c.want) << c.len;
}

// SipHash-1-3 with zero keys, values from an independent implementation.
TEST(PathHash, LowerPathHashIsSipHash13WithZeroKeysAndATerminator) {
  EXPECT_EQ(siphash("a", 0, 0, 1, 3), 0x407448d2b89b1813ULL);
  EXPECT_EQ(siphash(counting_bytes(15), 0, 0, 1, 3), 0xf30eb725bb91c9eaULL);
  EXPECT_EQ(lower_path_hash("/home/u/docs"), 0xe7bd2dfb32ffe548ULL);
  EXPECT_NE(lower_path_hash("/a"), lower_path_hash("/b"));
}

}  // namespace
}  // namespace nv
