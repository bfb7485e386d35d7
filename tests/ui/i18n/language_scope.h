#pragma once
// Sets the interface language for one test and puts the previous one back.

#include <cstdint>

#include "ui/i18n/language.h"

namespace nv::testing {

class LanguageScope {
 public:
  explicit LanguageScope(UiLanguage language) : saved_(ui_language_byte()) { set_ui_language(language); }
  ~LanguageScope() { set_ui_language_byte(saved_); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;

 private:
  std::uint8_t saved_;
};

}  // namespace nv::testing
