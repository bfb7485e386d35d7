/*
 * Evaluates one comparison against a signed 64-bit value; an `op` outside the enumerators leaves
 * the switch and matches nothing.
 */
#include "core/values/comparison.h"

namespace nv {

bool Comparison::test(std::int64_t v) const {
  switch (op) {
    case CompareOp::InRange: return lower <= v && v < upper;
    case CompareOp::Less: return v < lower;
    case CompareOp::AtMost: return v <= lower;
    case CompareOp::Greater: return v > lower;
    case CompareOp::AtLeast: return v >= lower;
  }
  return false;
}

}  // namespace nv
