#pragma once
// Small text helpers every layer shares: one copy each, so that every caller
// gives the same answer for the same input.
//
// Pure functions, any thread.

#include <string_view>

namespace nv {

// `s` without leading and trailing white space (the Unicode White_Space
// property, so a no-break space pasted around a folder is trimmed like an
// ASCII blank); a view into `s`.
std::string_view trim_white_space(std::string_view s);

// Whether `a` and `b` are equal when ASCII letters are compared without
// regard to case; every other byte must match exactly.
bool iequals_ascii(std::string_view a, std::string_view b);

}  // namespace nv
