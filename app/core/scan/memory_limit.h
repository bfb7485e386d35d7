#pragma once
// How much memory an index job may let the index grow to, and when it must
// stop growing it.
//
// A limit is a byte count; 0 means no limit. A job that grows the index under
// a limit L stops once its own estimate (for the scan: the store's
// index_memory_estimate() + 24 bytes per entry) exceeds the threshold: the
// larger of L - 256 MiB (0 below 256 MiB) and L / 2. The half keeps small
// limits useful; the 256 MiB margin leaves room for what the estimate does not
// count (listings in flight, the name order being built).
//
// Pure functions except default_index_memory_limit(), which reads
// /proc/meminfo. Nothing fails. Any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace nv {

inline constexpr std::uint64_t kMiB = 1048576;
inline constexpr std::uint64_t kGiB = 1024 * kMiB;

// One eighth of MemTotal in a /proc/meminfo text, clamped to 512 MiB .. 2 GiB;
// 1 GiB when there is no text, no MemTotal line or its number does not parse.
std::uint64_t memory_limit_from_meminfo(std::optional<std::string_view> meminfo);

// memory_limit_from_meminfo() of this machine.
std::uint64_t default_index_memory_limit();

// The threshold of a limit; none (no test) for the limit 0.
std::optional<std::uint64_t> memory_threshold(std::uint64_t limit);

// Whether an estimate passes the threshold of the limit (never for the limit 0).
bool exceeds_memory_threshold(std::uint64_t limit, std::uint64_t estimate);

}  // namespace nv
