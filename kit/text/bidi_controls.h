#pragma once
// What the layout does with the explicit bidirectional formatting characters
// (U+202A-202E embeddings, overrides and PDF; U+2066-2069 isolates) that a text
// carries.
//
// A file name is outside input: a name such as "invoice<RLO>gpj.exe" would
// show as "invoiceexe.jpg" if its override were obeyed. Names and paths are
// therefore laid out with every formatting character neutral (and undrawn),
// so they always show in their true order. Program-built texts keep the
// left-to-right isolates that `isolate_ltr` puts around values; everything
// else that could reorder a text (embeddings, overrides, RLI, FSI) is neutral
// in them too, since no program text uses it.
//
// Thread safety: pure functions, callable from any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/unicode.h"  // neutralize_bidi_controls

namespace nv {

enum class FormattingPolicy : uint8_t {
  // Translated sentences and other program texts: U+2066 and U+2069 act.
  kProgramText,
  // Names and paths: all ten characters are neutral.
  kNameOrPath,
};

// Whether `cp` is laid out as a neutral character (class ON) under `policy`.
bool formatting_is_neutral(char32_t cp, FormattingPolicy policy);

}  // namespace nv
