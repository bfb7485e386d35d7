#pragma once
// The comparison that size, date and length terms apply to an entry's value,
// and that the value parsers of "size:", "dm:" and "len:" produce. It lives
// apart from the query tree so that those parsers need nothing of the tree.
//
// Thread safety: a plain value; test() is pure.

#include <cstdint>

namespace nv {

// Every test is a signed 64-bit comparison of the entry's value v. Only
// InRange reads the upper bound.
enum class CompareOp : std::uint64_t {
  InRange = 0,  // lower <= v < upper
  Less = 1,     // v < lower
  AtMost = 2,   // v <= lower
  Greater = 3,  // v > lower
  AtLeast = 4,  // v >= lower
};

struct Comparison {
  CompareOp op = CompareOp::InRange;
  std::int64_t lower = 0;
  std::int64_t upper = 0;

  bool test(std::int64_t v) const;
  bool operator==(const Comparison&) const = default;
};

}  // namespace nv
