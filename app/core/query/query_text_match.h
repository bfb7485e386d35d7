#pragma once
// The text tests of the query terms: whole-word search and byte search (the
// wildcard test is wildcard_match of core/base/text.h, shared with the rules).
//
// Pure; any thread. Texts are UTF-8; ill-formed bytes read as U+FFFD.

#include <string_view>

namespace nv {

// Whether `c` counts as part of a word: a Unicode alphabetic or numeric
// character, or "_".
bool is_word_char(char32_t c);

// Whether `needle` occurs in `text` (byte-wise) with no word character just
// before or just after the occurrence. Only the characters around an occurrence
// are examined, never those of the needle: -foo is not found in a-foo but is
// found in "a -foo". Occurrences may overlap.
bool whole_word_find(std::string_view text, std::string_view needle);

// Whether `needle` occurs in `text` byte-wise.
bool contains_bytes(std::string_view text, std::string_view needle);

}  // namespace nv
