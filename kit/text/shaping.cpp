/*
 * Runs FriBidi's joining and shaping steps over UTF-32 text and returns as many characters as it
 * was given. The UTF-8 entry point decodes and calls the one-argument overload, which marks every
 * character level 1 and hands over to the two-argument one, where the work happens.
 */
#include "kit/text/shaping.h"

#include <fribidi.h>

#include <cassert>
#include <vector>

#include "core/base/unicode.h"

namespace nv {

std::u32string shape_arabic(std::u32string_view logical, std::span<const uint8_t> levels) {
  assert(levels.size() == logical.size());
  std::u32string out(logical);
  const auto n = static_cast<FriBidiStrIndex>(logical.size());
  if (n == 0) return out;
  std::vector<FriBidiChar> chars(logical.begin(), logical.end());
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiLevel> lv(levels.begin(), levels.end());
  std::vector<FriBidiArabicProp> props(n);
  fribidi_get_bidi_types(chars.data(), n, types.data());
  fribidi_get_joining_types(chars.data(), n, props.data());
  // Joining rewrites the joining types in props, so it must run after they are fetched and before
  // shaping, which picks presentation forms from them.
  fribidi_join_arabic(types.data(), n, lv.data(), props.data());
  // Mirroring stays off: the layout mirrors its own short list of brackets.
  fribidi_shape(FRIBIDI_FLAG_SHAPE_ARAB_PRES | FRIBIDI_FLAG_SHAPE_ARAB_LIGA, lv.data(), n,
                props.data(), chars.data());
  for (FriBidiStrIndex i = 0; i < n; ++i) out[i] = static_cast<char32_t>(chars[i]);
  return out;
}

std::u32string shape_arabic(std::u32string_view logical) {
  std::vector<uint8_t> levels(logical.size(), 1);
  return shape_arabic(logical, levels);
}

std::u32string shape_arabic_utf8(std::string_view logical) {
  std::u32string chars;
  for (size_t pos = 0; pos < logical.size();) chars.push_back(decode_utf8(logical, pos));
  return shape_arabic(chars);
}

}  // namespace nv
