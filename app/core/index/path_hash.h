#pragma once
// SipHash, the keyed 64-bit hash used to compare indexes by path without
// keeping the paths.
//
// Pure; callable from any thread.

#include <cstdint>
#include <string_view>

namespace nv {

// SipHash-c-d of `bytes` under the 128-bit key (k0, k1). c = 2, d = 4 is the
// reference variant; the index uses c = 1, d = 3 with both keys 0.
std::uint64_t siphash(std::string_view bytes, std::uint64_t k0, std::uint64_t k1, int c_rounds, int d_rounds);

// The hash of a lower-cased full path: SipHash-1-3, keys 0, over the path's
// bytes followed by one 0xFF byte.
std::uint64_t lower_path_hash(std::string_view lower_path);

}  // namespace nv
