#pragma once
// The modification time that could not be read: one constant for the index
// records and the dates the window shows, so both floors agree on it.

#include <cstdint>
#include <limits>

namespace nv {

inline constexpr std::int64_t kMissingTime = std::numeric_limits<std::int64_t>::min();

}  // namespace nv
