#include "core/base/text.h"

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
    if (pos != end || !is_white_space(cp)) break;
    end = start;
  }
  return s.size() - end;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view trim_white_space(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    size_t pos = begin;
    char32_t cp = decode_utf8(s, pos);
    if (!is_white_space(cp)) break;
    begin = pos;
  }
  s.remove_prefix(begin);
  s.remove_suffix(trailing_space(s));
  return s;
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace nv
