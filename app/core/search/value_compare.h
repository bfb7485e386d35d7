#pragma once
// The comparison that size, date and name-length terms apply to one signed
// 64-bit value of an entry (its byte size, its modification time in Unix
// seconds, or its character count).
//
// Thread safety: plain values; any thread may read them at once.

#include <cstdint>

namespace nv {

// Numbered as stored in compiled queries; only `InRange` reads the upper bound.
enum class ValueCompare : std::uint64_t {
  InRange = 0,  // lower <= v < upper
  Less = 1,     // v < lower
  AtMost = 2,   // v <= lower
  Greater = 3,  // v > lower
  AtLeast = 4,  // v >= lower
};

struct ValueFilter {
  ValueCompare op = ValueCompare::InRange;
  std::int64_t lower = 0;
  std::int64_t upper = 0;

  bool matches(std::int64_t v) const {
    switch (op) {
      case ValueCompare::InRange: return lower <= v && v < upper;
      case ValueCompare::Less: return v < lower;
      case ValueCompare::AtMost: return v <= lower;
      case ValueCompare::Greater: return v > lower;
      case ValueCompare::AtLeast: return v >= lower;
    }
    return false;
  }

  bool operator==(const ValueFilter&) const = default;
};

}  // namespace nv
