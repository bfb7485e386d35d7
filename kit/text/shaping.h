#pragma once
// Arabic shaping: picks the presentation form of every Arabic letter
// (isolated, initial, medial or final, by cursive joining with its
// neighbours, ZWJ and ZWNJ honoured, marks transparent) and forms the lam-alef
// ligatures, using FriBidi's joining and shaping tables.
//
// The font draws one glyph per code point and knows nothing of joining, so
// the shaped text is what is drawn. The output always has exactly one
// character per input character: glyph i stands for character i. For a
// lam-alef pair the alef's place holds the ligature and the lam's place holds
// `kLigatureFill`, which draws nothing and has no width.
//
// Thread safety: pure functions, callable from any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nv {

// U+FEFF ZERO WIDTH NO-BREAK SPACE, the place holder left by a ligature.
inline constexpr char32_t kLigatureFill = 0xFEFF;

// Shapes `logical` (characters in reading order) whose resolved embedding
// levels are `levels` (same length; odd means right to left). Joining only
// happens between characters of equal level, and ligatures only at odd levels.
// REQUIRES: levels.size() == logical.size().
std::u32string shape_arabic(std::u32string_view logical, std::span<const uint8_t> levels);

// Shapes a text that is wholly right to left, such as one Arabic run.
std::u32string shape_arabic(std::u32string_view logical);

// UTF-8 convenience for the same: decodes `logical` (ill-formed bytes become
// U+FFFD) and shapes it as one right-to-left run.
std::u32string shape_arabic_utf8(std::string_view logical);

}  // namespace nv
