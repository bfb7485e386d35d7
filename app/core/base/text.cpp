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

// decode_utf8 with the common ASCII case inline: wildcard matching reads every
// character of every candidate name.
inline char32_t next_char(std::string_view text, size_t& pos) {
  auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) {
    ++pos;
    return b;
  }
  return decode_utf8(text, pos);
}

// Whether the text cannot match because the ASCII literal after the pattern's
// last "*" (as in *.pdf) is not how the text ends. ASCII characters are single
// bytes in UTF-8 and always read as themselves, so the byte test is exact; it
// spares the backtracking walk for most names.
bool literal_tail_mismatch(std::u32string_view pattern, std::string_view text) {
  size_t k = pattern.size();
  while (k > 0 && pattern[k - 1] < 0x80 && pattern[k - 1] != U'*' && pattern[k - 1] != U'?') --k;
  if (k == 0 || k == pattern.size() || pattern[k - 1] != U'*') return false;
  const size_t tail = pattern.size() - k;
  if (text.size() < tail) return true;
  const char* end = text.data() + text.size() - tail;
  for (size_t i = 0; i < tail; ++i)
    if (static_cast<unsigned char>(end[i]) != pattern[k + i]) return true;
  return false;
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

bool starts_with_ascii_ci(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals_ascii(s.substr(0, prefix.size()), prefix);
}

bool ends_with_ascii_ci(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && iequals_ascii(s.substr(s.size() - suffix.size()), suffix);
}

std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) & 0x80) return false;
  return true;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(text.substr(pos));
  return out;
}

std::string join_lower(const std::vector<std::string>& items) {
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) joined.push_back('|');
    joined.append(items[i]);
  }
  return to_lower(joined);
}

bool wildcard_match(std::u32string_view pattern, std::string_view text) {
  if (literal_tail_mismatch(pattern, text)) return false;
  constexpr size_t kNoStar = static_cast<size_t>(-1);
  size_t i = 0;
  size_t j = 0;
  size_t star = kNoStar;
  size_t mark = 0;
  while (j < text.size()) {
    size_t after = j;
    char32_t c = next_char(text, after);
    // A "*" is a wildcard even where the name itself holds a "*": it is looked
    // at before the comparison of characters.
    if (i < pattern.size() && pattern[i] == U'*') {
      star = i;
      mark = j;
      ++i;
    } else if (i < pattern.size() && (pattern[i] == U'?' || pattern[i] == c)) {
      ++i;
      j = after;
    } else if (star != kNoStar) {
      i = star + 1;
      next_char(text, mark);  // one character further than last time
      j = mark;
    } else {
      return false;
    }
  }
  while (i < pattern.size() && pattern[i] == U'*') ++i;
  return i == pattern.size();
}

}  // namespace nv
