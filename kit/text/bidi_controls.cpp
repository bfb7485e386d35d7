/*
 * Ordinary characters are not neutral here; program text exempts just U+2066 and U+2069 among
 * formatting ones.
 */
#include "kit/text/bidi_controls.h"

#include "core/base/unicode.h"

namespace nv {

bool formatting_is_neutral(char32_t cp, FormattingPolicy policy) {
  if (!is_explicit_bidi_formatting(cp)) return false;
  if (policy == FormattingPolicy::kNameOrPath) return true;
  return cp != 0x2066 && cp != 0x2069;
}

}  // namespace nv
