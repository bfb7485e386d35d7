#pragma once
// The user-interface language and the reading direction.
//
// `UiLanguage` is one process-wide byte. It is written on the GUI thread only
// (at start-up, by --lang, when settings are applied) and read by every text and
// layout function on any thread, with relaxed atomics: a reader that races a
// change sees either the old or the new language, never a torn value.
//
// The system language (LC_ALL, then LANG) is looked at once per run, on the first
// question that needs it while the language is automatic; later changes of the
// environment have no effect.

#include <cstdint>
#include <string>
#include <string_view>

namespace nv {

enum class UiLanguage : std::uint8_t {
  automatic = 0,  // Arabic when the system language is Arabic, else English
  english = 1,    // left to right, no translation
  arabic = 2,     // right to left, texts from the catalog
};

// The current language. A stored byte other than 0, 1 or 2 reads as automatic.
UiLanguage ui_language();
void set_ui_language(UiLanguage language);

// The setting / --lang mapping: exactly "en" gives English, exactly "ar" gives
// Arabic, every other text (the default "auto", "AR", "" ...) gives automatic.
UiLanguage ui_language_from_text(std::string_view text);

// The inverse, for writing a setting: "auto", "en" or "ar".
std::string_view ui_language_text(UiLanguage language);

// Raw byte access for code that stores the language as a number. Bytes other than
// 0, 1 and 2 are kept but read back as automatic.
std::uint8_t ui_language_byte();
void set_ui_language_byte(std::uint8_t value);

// LC_ALL when it is set, valid UTF-8 and not empty; else LANG under the same
// conditions; else "". LC_MESSAGES is not read. Reads the environment now.
std::string system_language();

// Whether a locale text names Arabic: the part before the first "_", "-", "."
// or "@" is exactly two bytes equal to "ar" in any ASCII case.
bool locale_is_arabic(std::string_view locale);

// locale_is_arabic(system_language()), computed on first use and then fixed for
// the run. Safe from any thread; the first callers wait for the one computation.
bool system_language_is_arabic();

// True when the language is Arabic, or automatic with an Arabic system language.
// Asked by every layout, row and painting function every frame. An English
// choice never consults the system language.
bool ui_is_right_to_left();

}  // namespace nv
