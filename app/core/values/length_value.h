#pragma once
// Values of the "len:" function: how many characters a name (or, with the path
// switch, a full path) has. Every value gives an in-range filter; "len:" never
// fails, since text without digits counts as 0.
//
//   len:5  exactly 5     len:3-5, len:3..5  3 to 5     len:>=3  3 or more
//   len:   (empty)       1 or more
//
// Thread safety: pure functions.

#include <cstdint>
#include <string_view>

#include "core/values/comparison.h"

namespace nv {

// Largest count a length filter works with; the open upper end of a range.
inline constexpr std::int64_t kMaxLengthNumber = 2147483647;

// The leading run of ASCII digits of the trimmed text as a number, 0 when there
// are none or they overflow 64 bits, at most kMaxLengthNumber. "5abc" is 5.
std::int64_t parse_length_number(std::string_view text);

// The whole value of "len:" as an in-range filter.
Comparison parse_length_filter(std::string_view value);

}  // namespace nv
