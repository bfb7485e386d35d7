#pragma once
// Translating the texts the program shows.
//
// Every visible text is written in English where it is used and passes through
// `tr` (or `tr_format` when values go into it) each time it is shown, so a change
// of the language shows in the next frame. The English text is the key: lookups
// are by exact bytes (no trimming, no case folding, no normalisation).
//
// Threads: all three functions may be called from any thread (workers build their
// notices with them). `tr` allocates nothing.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace nv {

// The text to show for `source`: its Arabic translation in a right-to-left
// interface when the catalog has one, else `source` itself. The result is a view
// of the catalog (which lives as long as the process) or of the caller's text.
std::string_view tr(std::string_view source);

// One placeholder value: the name without braces, and the text that replaces it.
using TrValue = std::pair<std::string_view, std::string_view>;

// `tr(source)` with its "{name}" placeholders filled from `values`. The first
// pair with the exact name wins; a name may occur several times. A placeholder
// without a value stays as written; a "{" without a later "}" is copied with the
// rest of the text. Values are copied as they are, never searched again. There
// is no escape: "{{x}" looks up the name "{x".
std::string tr_format(std::string_view source, std::initializer_list<TrValue> values);
std::string tr_format(std::string_view source, const TrValue* values, size_t count);

// Placeholder filling without translation (the step `tr_format` runs after `tr`).
std::string fill_placeholders(std::string_view text, const TrValue* values, size_t count);

// In a right-to-left interface, `value` between U+2066 LEFT-TO-RIGHT ISOLATE and
// U+2069 POP DIRECTIONAL ISOLATE; else a copy. Paths, file names, addresses and
// numbers go through it before they are put into a translated sentence.
std::string isolate_ltr(std::string_view value);

}  // namespace nv
