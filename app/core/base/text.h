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

// Whether the whole `text` (UTF-8; ill-formed bytes read as U+FFFD) matches
// `pattern`: "?" stands for one character, "*" for any run of characters ("/"
// and the empty run included), every other character compares exactly. A "*"
// of the pattern stays a wildcard where the text itself holds a "*". Linear
// space, at most O(pattern * text) steps. The query's wildcard terms and the
// exclusion rules' wildcards both test with it, so they cannot drift apart.
bool wildcard_match(std::u32string_view pattern, std::string_view text);

}  // namespace nv
