#include "core/search/value_text.h"

#include "core/base/unicode.h"

namespace nv {
namespace {

// Length in bytes of the white-space character that ends just before `end`, or 0.
size_t white_space_before(std::string_view s, size_t end) {
  // A UTF-8 character is at most 4 bytes; try the shortest well-formed one.
  for (size_t len = 1; len <= 4 && len <= end; ++len) {
    size_t pos = end - len;
    unsigned char lead = static_cast<unsigned char>(s[pos]);
    if ((lead & 0xC0) == 0x80) continue;  // continuation byte: look further back
    size_t p = pos;
    char32_t cp = decode_utf8(s, p);
    return p == end && is_white_space(cp) ? len : 0;
  }
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t p = begin;
    char32_t cp = decode_utf8(text, p);
    if (!is_white_space(cp)) break;
    begin = p;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t n = white_space_before(text, end);
    if (n == 0) break;
    end -= n;
  }
  return text.substr(begin, end - begin);
}

std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool consume_prefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace nv
