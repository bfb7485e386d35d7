#pragma once
// Text helpers shared by the index, the queries and the rules, so that all of
// them agree byte for byte.
//
// Thread safety: every function here is pure and may be called from any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace nv {

// The one lower-casing of names, queries and rules: every character is mapped
// on its own by its full Unicode lower-case mapping (root locale), so one
// character may become several (U+0130 gives "i" and U+0307) but no mapping
// depends on the characters around it. Capital sigma always gives σ, and the
// final sigma ς is taken as σ too, so a name, a query and a rule agree however
// each spells the end of a Greek word ("ΟΔΟΣ", "οδος" and "οδοσ" all give
// "οδοσ"). Because every character maps alone, the lower-cased form of a text
// is the lower-cased forms of its pieces joined. ASCII-only input takes a fast
// path. Invalid UTF-8 bytes become U+FFFD first.
std::string to_lower(std::string_view utf8);

// Appends the lower-cased form of one code point (as to_lower maps it).
void append_lower(std::string& out, char32_t cp);

// Full Unicode upper-case mapping in the root locale.
std::string to_upper(std::string_view utf8);

// Whether `bytes` is well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// Whether `text` holds U+FFFD. The index holds names that are not UTF-8 with
// U+FFFD in place of their bad bytes, so names that differ on disk may read
// alike in it, and a path built from such a name names nothing on disk.
bool holds_replacement_char(std::string_view text);

// `bytes` with every ill-formed sequence replaced by U+FFFD, one replacement per
// maximal ill-formed subpart (the Unicode recommended practice). Valid input
// comes back unchanged.
std::string lossy_utf8(std::string_view bytes);

// Decodes the code point at `pos` of valid UTF-8 and advances `pos`; returns
// U+FFFD and advances one byte on an ill-formed sequence.
char32_t decode_utf8(std::string_view s, size_t& pos);

// Appends the UTF-8 form of `cp` (U+FFFD for surrogates and values past U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

// Largest length <= max_bytes that does not cut a UTF-8 character of `s` in two.
size_t utf8_floor(std::string_view s, size_t max_bytes);

// Unicode properties of one code point.
bool is_white_space(char32_t cp);
bool is_alphabetic(char32_t cp);
bool is_numeric(char32_t cp);
bool is_alphanumeric(char32_t cp);

// The explicit bidirectional formatting characters U+202A-202E (embeddings,
// overrides, PDF) and U+2066-2069 (isolates).
bool is_explicit_bidi_formatting(char32_t cp);

// `text` with every explicit formatting character replaced by U+2060 WORD
// JOINER, which is invisible and ignored by the bidirectional algorithm. Both
// are three bytes in UTF-8, so byte offsets stay valid. For a value that is
// placed inside a program text (a name or path going into a translated
// sentence) before it is wrapped in the program's own isolates.
std::string neutralize_bidi_controls(std::string_view text);

}  // namespace nv
