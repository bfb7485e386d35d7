#pragma once
// Values of the "size:" function: byte counts with units, named sizes,
// comparisons and ranges.
//
//   size:1mb        exactly 1048576 bytes      size:>1mb     more than that
//   size:1mb-2mb    [1048576, 2097153)         size:tiny     1 byte to 10 KiB
//
// Thread safety: pure functions.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/values/comparison.h"

namespace nv {

// One byte count: a decimal number (fraction, exponent, inf and nan allowed)
// with an optional unit k/kb, m/mb, g/gb, tb (powers of 1024) or b, matched
// without regard to ASCII case and with white space around number and unit
// ignored. The product is truncated toward zero and saturated to signed 64
// bits; nan gives 0. None when the number does not parse.
std::optional<std::int64_t> parse_size_value(std::string_view text);

// The filter of a named size ("empty", "tiny", "small", "medium", "large",
// "huge", "gigantic"; `name` already trimmed and lower-cased), or none.
std::optional<Comparison> named_size(std::string_view name);

// The whole value of "size:": a named size, ">=", "<=", "<", ">" or "=" with a
// size, a range "A-B" (both ends included), or one size (exactly that many
// bytes). None when a size does not parse: the term then matches nothing.
std::optional<Comparison> parse_size_filter(std::string_view value);

}  // namespace nv
