/*
 * Checks, repairs, decodes, encodes and case-maps UTF-8 text. Validation, repair and decoding all
 * rest on one sequence checker, so they agree on what is well-formed and on where a bad stretch
 * ends. Lower-casing feeds decoded code points one at a time through a single mapping, while
 * upper-casing repairs the text and hands it to ICU whole. Nothing is kept between calls.
 */
#include "core/base/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/base/text.h"

namespace nv {
namespace {

// Length of the well-formed sequence starting at s[pos], or 0 when the bytes
// there are ill-formed; in that case `bad` gets the length of the maximal
// ill-formed subpart (at least 1).
size_t utf8_sequence(std::string_view s, size_t pos, size_t& bad) {
  // Past the end this gives 0x100, which lies above every accepted range, so a sequence cut off by
  // the end of the text fails the same checks as one with a wrong byte.
  auto byte = [&](size_t i) -> unsigned { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0x100; };
  unsigned b0 = byte(pos);
  bad = 1;
  if (b0 < 0x80) return 1;
  size_t need;
  unsigned lo = 0x80, hi = 0xBF;
  // C0 and C1 could only start overlong forms, so they end up in the last branch together with
  // stray continuation bytes and F5 to FF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    // Only the second byte gets a narrower range: after E0 it shuts out overlong forms, after ED
    // the surrogates. ED A0 80 (U+D800) therefore fails at k = 1.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    // F0 needs at least 90 to rule out overlong forms, and F4 stops at 8F because F4 8F BF BF is
    // U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    unsigned b = byte(pos + k);
    unsigned l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (b < l || b > h) {
      // The k bytes before the failing one form the bad stretch. E2 82 41 fails at k = 2, so two
      // bytes are skipped and 41 is read again as a character of its own.
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  size_t bad = 0;
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t n = utf8_sequence(bytes, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool holds_replacement_char(std::string_view text) { return text.find("\xEF\xBF\xBD") != std::string_view::npos; }

std::string lossy_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  size_t bad = 0;
  for (size_t i = 0; i < bytes.size();) {
    size_t n = utf8_sequence(bytes, i, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // At least 1, so the loop moves on even over a lone bad byte.
      i += bad;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

char32_t decode_utf8(std::string_view s, size_t& pos) {
  size_t bad = 0;
  size_t n = utf8_sequence(s, pos, bad);
  if (n == 0) {
    // Skips the whole bad stretch, one to three bytes. With pos at the end of the text this branch
    // is taken too and leaves pos past the end, so callers test pos against the size first.
    pos += bad;
    return 0xFFFD;
  }
  auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[pos + k])); };
  char32_t cp;
  switch (n) {
    case 1: cp = b(0); break;
    case 2: cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F); break;
    case 3: cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F); break;
    default: cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F); break;
  }
  pos += n;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

size_t utf8_floor(std::string_view s, size_t max_bytes) {
  if (max_bytes >= s.size()) return s.size();
  // s[n] is the first byte left out; while it is a continuation byte the cut lies inside a
  // character. For "é" (C3 A9) and a limit of 1, s[1] is A9, so the result is 0. The return above
  // keeps s[n] in range.
  size_t n = max_bytes;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

void append_lower(std::string& out, char32_t cp) {
  // The full mapping of one character differs from its simple mapping only
  // for U+0130 once the context rules (final sigma) and the language rules
  // (Turkish, Lithuanian) are left out, as they are here.
  if (cp == 0x130) {
    out += "i\xCC\x87";
    return;
  }
  if (cp == 0x3C2) cp = 0x3C3;  // ς is σ
  append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp))));
}

std::string to_lower(std::string_view utf8) {
  if (is_ascii(utf8)) {
    std::string out(utf8);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
  }
  std::string out;
  out.reserve(utf8.size() + 8);
  for (size_t pos = 0; pos < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      // ASCII bytes inside mixed text are mapped here, without decoding or an ICU lookup.
      out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
      ++pos;
      continue;
    }
    append_lower(out, decode_utf8(utf8, pos));
  }
  return out;
}

std::string to_upper(std::string_view utf8) {
  if (is_ascii(utf8)) {
    std::string out(utf8);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
  }
  std::string valid = lossy_utf8(utf8);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(valid);
  // The mapping may lengthen the text ("ß" gives "SS"), so offsets into the input do not carry
  // over. The root locale keeps the result independent of the user's language.
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool is_white_space(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE); }
bool is_alphabetic(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC); }
bool is_numeric(char32_t cp) {
  // Goes by general category, so "²" and "Ⅷ" count as numeric as well as the decimal digits.
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}
bool is_alphanumeric(char32_t cp) { return is_alphabetic(cp) || is_numeric(cp); }

bool is_explicit_bidi_formatting(char32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

std::string neutralize_bidi_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    size_t start = pos;
    char32_t cp = decode_utf8(text, pos);
    if (is_explicit_bidi_formatting(cp)) {
      out += "\xE2\x81\xA0";  // U+2060
    } else {
      // Copies the source bytes, not the decoded code point, so ill-formed bytes pass through as
      // they are and the length does not change.
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace nv
