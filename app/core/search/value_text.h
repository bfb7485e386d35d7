#pragma once
// Small text steps shared by the value parsers of the query functions.
//
// Thread safety: pure functions.

#include <string>
#include <string_view>

namespace nv {

// `text` without leading and trailing Unicode White_Space characters (U+0009..
// U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000). Ill-formed bytes are kept as they are.
std::string_view trim_white_space(std::string_view text);

// `text` with A-Z turned into a-z; every other byte unchanged.
std::string to_ascii_lower(std::string_view text);

// Whether `text` begins with `prefix`, and if so drops it from `text`.
bool consume_prefix(std::string_view& text, std::string_view prefix);

}  // namespace nv
