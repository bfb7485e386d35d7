#pragma once
// Texts that background work of the core hands to the window already
// translated ("Indexing stopped | {count} items indexed; ...").
//
// The translation catalog lives with the window's library, which the core does
// not link; the window installs its translator once at start-up and the core
// reaches it through here. Until one is installed (and in the core's tests) a
// text comes back in English with its "{name}" placeholders filled, as the
// window's own filling does it.
//
// Threads: install_translator() is meant for start-up, before workers run; it
// is nevertheless safe to call at any time (the hook is an atomic pointer).
// translate_format() may be called from any thread.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace nv {

// One placeholder value: the name without braces, and the text that replaces it.
using TextValue = std::pair<std::string_view, std::string_view>;

// Translates `source` and fills its placeholders from `values` (count values).
using TranslatorFn = std::string (*)(std::string_view source, const TextValue* values, std::size_t count);

// Marks a catalog key written where it is not translated yet: a menu label in
// a table, a notice handed to a helper that translates it where it is shown.
// The catalog test reads every text written inside tr(), tr_format(),
// translate_format() or tr_key() in the sources and checks its translation,
// so a text shown through a helper is written inside tr_key(). Gives the text
// back unchanged (the same array, so it fits wherever the bare text did).
template <std::size_t N>
constexpr const char (&tr_key(const char (&text)[N]))[N] {
  return text;
}

// Installs the translator; nullptr goes back to English.
void install_translator(TranslatorFn fn);

// Keeps a value (a host, a path, a fingerprint) in left-to-right order inside
// a translated sentence; the window installs its own with the translator.
using IsolateFn = std::string (*)(std::string_view value);

// Installs the isolator; nullptr goes back to copying values unchanged.
void install_value_isolator(IsolateFn fn);

// The value as the installed isolator gives it; a copy when none is installed.
std::string isolate_value(std::string_view value);

// The source text translated by the installed translator and filled. Without a
// translator: every "{name}" with a value of that name replaced by the first
// such value, other placeholders and an unclosed "{" left as written.
std::string translate_format(std::string_view source, std::initializer_list<TextValue> values);

}  // namespace nv
