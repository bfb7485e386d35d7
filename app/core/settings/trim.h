#pragma once
// White-space trimming for settings values, rule texts and folder texts.
//
// "White space" is the Unicode White_Space property, so a no-break space pasted
// around a folder is trimmed like an ASCII blank. Pure functions, any thread.

#include <string_view>

namespace nv {

// `s` without leading and trailing white space; a view into `s`.
std::string_view trim_white_space(std::string_view s);

// `s` without every trailing "/" (or, with `backslash_too`, "\" as well); a view
// into `s`. Nothing is kept of a text made only of separators.
std::string_view strip_trailing_separators(std::string_view s, bool backslash_too = false);

}  // namespace nv
