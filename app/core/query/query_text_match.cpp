#include "core/query/query_text_match.h"

#include <string.h>

#include "core/base/unicode.h"

namespace nv {

bool is_word_char(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return is_alphanumeric(c);
}

namespace {

// Names are short (a few dozen bytes), where the set-up of a general substring
// search (glibc's memmem) costs more than it saves; a scan for the needle's
// first byte followed by a compare of the rest is about twice as fast here.
size_t find_bytes(std::string_view text, std::string_view needle, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  if (text.size() - from < needle.size()) return std::string_view::npos;
  const char first = needle.front();
  const char* p = text.data() + from;
  const char* last = text.data() + text.size() - needle.size();  // the last possible start
  while (p <= last) {
    p = static_cast<const char*>(memchr(p, first, static_cast<size_t>(last - p) + 1));
    if (!p) return std::string_view::npos;
    if (memcmp(p + 1, needle.data() + 1, needle.size() - 1) == 0) return static_cast<size_t>(p - text.data());
    ++p;
  }
  return std::string_view::npos;
}

// The character that ends just before byte `pos` (pos > 0).
char32_t char_before(std::string_view text, size_t pos) {
  size_t start = pos - 1;
  // A UTF-8 character is at most four bytes; stop on its lead byte.
  while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  size_t p = start;
  char32_t c = decode_utf8(text, p);
  // A stray continuation byte decodes on its own; it is no word character.
  return p == pos ? c : 0xFFFD;
}

}  // namespace

bool contains_bytes(std::string_view text, std::string_view needle) {
  return find_bytes(text, needle, 0) != std::string_view::npos;
}

bool whole_word_find(std::string_view text, std::string_view needle) {
  size_t from = 0;
  for (;;) {
    size_t pos = find_bytes(text, needle, from);
    if (pos == std::string_view::npos) return false;
    bool word_before = pos > 0 && is_word_char(char_before(text, pos));
    size_t end = pos + needle.size();
    bool word_after = false;
    if (end < text.size()) {
      size_t p = end;
      word_after = is_word_char(decode_utf8(text, p));
    }
    if (!word_before && !word_after) return true;
    if (pos >= text.size()) return false;
    size_t next = pos;
    decode_utf8(text, next);
    from = next;
    if (from >= text.size()) return false;
  }
}

}  // namespace nv
