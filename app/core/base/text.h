#pragma once
// Small text helpers every layer shares: one copy each, so that every caller
// gives the same answer for the same input.
//
// Pure functions, any thread.

#include <string>
#include <string_view>
#include <vector>

namespace nv {

// `s` without leading and trailing white space (the Unicode White_Space
// property, so a no-break space pasted around a folder is trimmed like an
// ASCII blank); a view into `s`.
std::string_view trim_white_space(std::string_view s);

// Whether `a` and `b` are equal when ASCII letters are compared without
// regard to case; every other byte must match exactly.
bool iequals_ascii(std::string_view a, std::string_view b);

// Whether `c` is an ASCII blank: space, tab, line feed, carriage return,
// vertical tab or form feed (what isspace gives in the C locale, without
// asking the locale). For the fields of system tables such as /proc/mounts.
constexpr bool is_ascii_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Whether `s` begins (ends) with `prefix` (`suffix`) when ASCII letters are
// compared without regard to case, as by iequals_ascii.
bool starts_with_ascii_ci(std::string_view s, std::string_view prefix);
bool ends_with_ascii_ci(std::string_view s, std::string_view suffix);

// `text` with A-Z turned into a-z; every other byte unchanged (to_lower of
// unicode.h lower-cases every letter).
std::string to_ascii_lower(std::string_view text);

// Whether every byte is below 0x80 (true for the empty text).
bool is_ascii(std::string_view text);

// `text` with every occurrence of `from` replaced by `to`, left to right, the
// replacements not searched again. An empty `from` replaces nothing.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// The items joined with "|", then lower-cased as by to_lower (full Unicode).
// The settings' fingerprints and the index key are built from it, so its
// answer is stored in files and must not change.
std::string join_lower(const std::vector<std::string>& items);

// Whether the whole `text` (UTF-8; ill-formed bytes read as U+FFFD) matches
// `pattern`: "?" stands for one character, "*" for any run of characters ("/"
// and the empty run included), every other character compares exactly. A "*"
// of the pattern stays a wildcard where the text itself holds a "*". Linear
// space, at most O(pattern * text) steps. The query's wildcard terms and the
// exclusion rules' wildcards both test with it, so they cannot drift apart.
bool wildcard_match(std::u32string_view pattern, std::string_view text);

}  // namespace nv
