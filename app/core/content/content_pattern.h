#pragma once
// The compiled byte pattern of a content search: what "content:abc" and its
// sister keys look for in a file's bytes.
//
// Without the regex switch (or with any encoding but UTF-8) the value is taken
// literally: every character becomes the alternation of its case variants (c,
// the characters of its full lower-case and upper-case mappings) encoded in
// the key's encoding, so "ab" in UTF-8 without case becomes
// (?:\x41|\x61)(?:\x42|\x62), compiled in RE2's Latin-1 mode where each "\xNN"
// is one raw byte. Such a pattern has a known longest match, which lets a
// search go through a file block by block. With the regex switch and a UTF-8
// key the value itself is the expression, compiled in UTF-8 mode (it still
// runs over raw bytes; bytes that are no UTF-8 simply match no character).
//
// Thread safety: a ContentPattern is immutable once built and may be copied
// and searched with from many threads at once (RE2 allows concurrent
// searches).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/content/content_encoding.h"
#include "core/content/content_literal.h"

namespace re2 {
class RE2;
}

namespace nv {

struct ContentPattern {
  std::shared_ptr<const re2::RE2> re;  // never null in a built pattern
  // The most bytes one match can span; 0 when unknown (the user's own
  // expression, whose matches may be of any length).
  std::uint64_t max_match_bytes = 0;
  // The same language as `re` as a byte-class literal (content_literal.h),
  // searched instead of `re` when set; null for expressions and for literals
  // whose variants differ in length.
  std::shared_ptr<const ByteClassLiteral> literal;

  // Whether the pattern matches anywhere in `bytes`.
  bool found_in(std::string_view bytes) const;
};

// What a content value turns into.
enum class ContentValueKind {
  MatchAll,  // empty value: every entry the files/folders switches let through
  Invalid,   // matches nothing: an expression that does not compile, or a value
             // of which some character has no form in the encoding
  Pattern,
};

struct ContentValue {
  ContentValueKind kind = ContentValueKind::Invalid;
  ContentPattern pattern;  // set for Pattern only
};

// Builds the pattern of a content value (the text after the key's ":", not
// trimmed), with its byte-class literal where the value has one. `regex` counts only for the UTF-8 encodings; the case switch
// chooses case-insensitive matching of an expression, or the case variants of
// a literal value.
ContentValue build_content_value(std::string_view value, ContentEncoding encoding, bool case_sensitive, bool regex);

// The literal pattern text of `value` as built above, or none when a character
// has no form in `encoding`. Variants that share a leading byte are written
// once as that byte and a group of their rests ("(?:\xc3(?:\x89|\xa9))" for é).
std::optional<std::string> literal_content_pattern(std::string_view value, ContentEncoding encoding,
                                                   bool case_sensitive, std::size_t* max_match_bytes = nullptr);

}  // namespace nv
