/*
 * Decides which explicit bidi formatting characters lose their effect during layout, and can
 * replace them in a string with U+2060.
 */
#include "ui/text/bidi_controls.h"

#include "core/base/unicode.h"
#include "ui/text/bidi_chars.h"

namespace nv {

bool formatting_is_neutral(char32_t cp, FormattingPolicy policy) {
  if (!is_explicit_bidi_formatting(cp)) return false;
  if (policy == FormattingPolicy::kNameOrPath) return true;
  // U+2066 (LRI) and U+2069 (PDI) keep acting here, so a program text can isolate a part of
  // itself.
  return cp != 0x2066 && cp != 0x2069;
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
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace nv
