/*
 * Keeps the interface language in one atomic byte and derives the reading direction from it. An
 * explicit choice settles the direction at once; automatic, or an unknown byte, falls through to
 * the system locale, whose answer is computed once and cached. The environment is read on that
 * path, through system_language.
 */
#include "ui/i18n/language.h"

#include <atomic>
#include <cstdlib>

#include "core/base/unicode.h"

namespace nv {
namespace {

std::atomic<std::uint8_t> g_language{0};

// The returned view points into the environment's storage, so system_language copies it into a
// string. Unset, empty and invalid UTF-8 values all come back empty, which is what lets LANG take
// over from LC_ALL.
std::string_view usable_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return {};
  std::string_view s(v);
  return is_valid_utf8(s) ? s : std::string_view{};
}

}  // namespace

UiLanguage ui_language() {
  switch (g_language.load(std::memory_order_relaxed)) {
    case 1: return UiLanguage::english;
    case 2: return UiLanguage::arabic;
    default: return UiLanguage::automatic;
  }
}

void set_ui_language(UiLanguage language) {
  g_language.store(static_cast<std::uint8_t>(language), std::memory_order_relaxed);
}

std::uint8_t ui_language_byte() { return g_language.load(std::memory_order_relaxed); }

void set_ui_language_byte(std::uint8_t value) { g_language.store(value, std::memory_order_relaxed); }

UiLanguage ui_language_from_text(std::string_view text) {
  if (text == "en") return UiLanguage::english;
  if (text == "ar") return UiLanguage::arabic;
  return UiLanguage::automatic;
}

std::string_view ui_language_text(UiLanguage language) {
  switch (language) {
    case UiLanguage::english: return "en";
    case UiLanguage::arabic: return "ar";
    default: return "auto";
  }
}

std::string system_language() {
  std::string_view v = usable_env("LC_ALL");
  if (v.empty()) v = usable_env("LANG");
  return std::string(v);
}

bool locale_is_arabic(std::string_view locale) {
  // Without a separator find_first_of gives npos and substr takes the whole text. "ar_EG.UTF-8" is
  // cut to "ar" and passes; "ara" has three bytes and fails.
  std::string_view prefix = locale.substr(0, locale.find_first_of("_-.@"));
  if (prefix.size() != 2) return false;
  return (prefix[0] == 'a' || prefix[0] == 'A') && (prefix[1] == 'r' || prefix[1] == 'R');
}

bool system_language_is_arabic() {
  // A function-local static is initialised once, and concurrent first callers
  // wait for it: exactly the one-time flag this needs.
  static const bool arabic = locale_is_arabic(system_language());
  return arabic;
}

bool ui_is_right_to_left() {
  switch (ui_language()) {
    case UiLanguage::arabic: return true;
    case UiLanguage::english: return false;
    default: return system_language_is_arabic();
  }
}

}  // namespace nv
