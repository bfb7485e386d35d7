/*
 * Trims views at both ends without copying. White space is tested per decoded character, so
 * multi-byte blanks go whole, while separators are single ASCII bytes and need no decoding.
 */
#include "core/settings/trim.h"

#include "core/base/unicode.h"

namespace nv {
namespace {

// Length of the white space that ends `s`, walking back one character at a time.
size_t trailing_space(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    size_t pos = start;
    char32_t cp = decode_utf8(s, pos);
    // A character that does not end exactly at `end` is malformed or cut, so trimming stops there.
    if (pos != end || !is_white_space(cp)) break;
    end = start;
  }
  return s.size() - end;
}

}  // namespace

std::string_view trim_white_space(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    size_t pos = begin;
    char32_t cp = decode_utf8(s, pos);
    if (!is_white_space(cp)) break;
    begin = pos;
  }
  // With the front cut first, an all-blank text is already empty below.
  s.remove_prefix(begin);
  s.remove_suffix(trailing_space(s));
  return s;
}

std::string_view strip_trailing_separators(std::string_view s, bool backslash_too) {
  while (!s.empty() && (s.back() == '/' || (backslash_too && s.back() == '\\'))) s.remove_suffix(1);
  return s;
}

}  // namespace nv
