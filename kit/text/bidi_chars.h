#pragma once
// Character properties the bidirectional layout works with: the bidirectional
// class (from FriBidi's Unicode tables), the Arabic blocks, the characters that
// never draw, and the five mirrored bracket pairs.
//
// Thread safety: pure functions, callable from any thread.

#include <cstdint>
#include <string_view>

#include "core/base/unicode.h"  // is_explicit_bidi_formatting

namespace nv {

// The bidirectional classes of UAX #9 that the layout tells apart.
enum class BidiClass : uint8_t {
  L, R, AL, EN, ES, ET, AN, CS, NSM, BN, B, S, WS, ON,
  LRE, LRO, RLE, RLO, PDF, LRI, RLI, FSI, PDI,
};

BidiClass bidi_class(char32_t cp);

// R or AL: a letter of a right-to-left script.
bool is_strong_rtl(char32_t cp);

// Whether any character of UTF-8 `text` is R or AL. Stops at the first one.
bool has_strong_rtl(std::string_view text);

// U+0600-06FF, U+0750-077F, U+08A0-08FF, U+FB50-FDFF, U+FE70-FEFF.
bool is_arabic_char(char32_t cp);

// Classes BN, FSI, LRE, LRI, LRO, PDF, PDI, RLE, RLI and RLO: characters that
// steer the algorithm (or are ignored by it) and are never drawn.
bool is_bidi_control(char32_t cp);

// The mirror of "(" ")" "<" ">" "[" "]" "{" "}" U+00AB U+00BB; every other
// character comes back unchanged. Deliberately not Unicode's full mirroring
// list: only brackets whose mirror every font draws the same way.
char32_t mirror_bracket(char32_t cp);

}  // namespace nv
