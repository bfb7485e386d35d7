/*
 * Checks how the interface language and its direction are settled: an explicit choice decides
 * alone, while automatic follows the locale in LC_ALL, then LANG. The environment, the choice and
 * the system-language flag, which is computed once, belong to the whole process. Tests that need
 * the flag's first computation therefore run in an EXPECT_EXIT child and answer through its exit
 * code.
 */
#include "ui/i18n/language.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace nv {
namespace {

struct EnvCase {
  const char* lc_all;  // nullptr: unset
  const char* lang;
  const char* want;
};

// A null value removes the variable, while an empty string leaves it set but empty; the cases
// below need both states.
void set_or_unset(const char* name, const char* value) {
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

TEST(SystemLanguage, FirstSetNonEmptyValidVariableWins) {
  // An empty LC_ALL is passed over like an unset one, but "C" is a value and wins even when LANG
  // is Arabic.
  const EnvCase cases[] = {
      {"", "ar_EG.UTF-8", "ar_EG.UTF-8"},
      {"C", "ar_EG.UTF-8", "C"},
      {nullptr, "de_DE", "de_DE"},
      {nullptr, nullptr, ""},
      {"", "", ""},
      {"\xff\xfe", "ar", "ar"},  // not UTF-8: falls through to LANG
      {"en_US", nullptr, "en_US"},
  };
  for (const auto& c : cases) {
    set_or_unset("LC_ALL", c.lc_all);
    set_or_unset("LANG", c.lang);
    setenv("LC_MESSAGES", "ar_SA", 1);  // never read
    EXPECT_EQ(system_language(), c.want) << (c.lc_all ? c.lc_all : "(unset)") << " / "
                                         << (c.lang ? c.lang : "(unset)");
  }
}

TEST(SystemLanguage, ArabicPrefixTest) {
  // "ar" counts in any letter case, alone or before a mark such as "_", "." or "-"; one more
  // letter, as in "ara", makes it another language.
  const std::pair<const char*, bool> cases[] = {
      {"ar", true},       {"AR", true},      {"Ar", true},      {"aR", true},
      {"ar_EG.UTF-8", true}, {"ar.UTF-8", true}, {"ar-SA", true},  {"ar@latin", true},
      {"ara", false},     {"arabic", false}, {"a", false},      {"", false},
      {"en_US", false},   {"C", false},      {"_ar", false},    {"fa_IR", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(locale_is_arabic(text), want) << text;
}

// LANG turns English between the two questions, so exit code 0 needs the second answer to repeat
// the first.
TEST(SystemLanguage, ComputedOnceAndNeverAgain) {
  // The flag is fixed on first use; run it in a child so this process stays clean.
  EXPECT_EXIT(
      {
        unsetenv("LC_ALL");
        setenv("LANG", "ar_EG.UTF-8", 1);
        bool first = system_language_is_arabic();
        setenv("LANG", "en_US.UTF-8", 1);
        bool second = system_language_is_arabic();
        std::exit(first && second ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(UiLanguage, TextMapping) {
  // The match is exact: another letter case or a trailing blank gives automatic.
  const std::pair<const char*, UiLanguage> cases[] = {
      {"en", UiLanguage::english}, {"ar", UiLanguage::arabic},   {"auto", UiLanguage::automatic},
      {"AR", UiLanguage::automatic}, {"EN", UiLanguage::automatic}, {"", UiLanguage::automatic},
      {"ar ", UiLanguage::automatic}, {"arabic", UiLanguage::automatic},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ui_language_from_text(text), want) << text;
  EXPECT_EQ(ui_language_text(UiLanguage::english), "en");
  EXPECT_EQ(ui_language_text(UiLanguage::arabic), "ar");
  EXPECT_EQ(ui_language_text(UiLanguage::automatic), "auto");
}

TEST(UiLanguage, ExplicitChoiceDecidesDirection) {
  set_ui_language(UiLanguage::arabic);
  EXPECT_TRUE(ui_is_right_to_left());
  set_ui_language(UiLanguage::english);
  EXPECT_FALSE(ui_is_right_to_left());
  set_ui_language(UiLanguage::automatic);
}

TEST(UiLanguage, ArabicChoiceNeverConsultsSystemLanguage) {
  // With an explicit language the one-time flag must stay uncomputed: after the
  // questions, switching to automatic still sees the environment set afterwards.
  EXPECT_EXIT(
      {
        setenv("LANG", "en_US", 1);
        unsetenv("LC_ALL");
        set_ui_language(UiLanguage::arabic);
        bool rtl = ui_is_right_to_left();
        set_ui_language(UiLanguage::english);
        bool ltr = !ui_is_right_to_left();
        setenv("LANG", "ar_EG", 1);
        set_ui_language(UiLanguage::automatic);
        std::exit(rtl && ltr && ui_is_right_to_left() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(UiLanguage, AutomaticFollowsSystemLanguage) {
  EXPECT_EXIT(
      {
        setenv("LC_ALL", "", 1);
        setenv("LANG", "ar_EG.UTF-8", 1);
        set_ui_language(UiLanguage::automatic);
        std::exit(ui_is_right_to_left() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // A second child is needed because the flag is fixed once per process. Here "C" wins over the
  // Arabic LANG, and the exit codes are swapped so that 0 means left to right.
  EXPECT_EXIT(
      {
        setenv("LC_ALL", "C", 1);
        setenv("LANG", "ar_EG.UTF-8", 1);
        set_ui_language(UiLanguage::automatic);
        std::exit(ui_is_right_to_left() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(UiLanguage, UnknownByteCountsAsAutomatic) {
  for (int b : {3, 7, 200, 255}) {
    set_ui_language_byte(static_cast<std::uint8_t>(b));
    EXPECT_EQ(ui_language(), UiLanguage::automatic) << b;
    // The expected side depends on the environment, so it is asked for, not written out. This
    // computes the flag in the test process itself, and a child forked later would inherit it, so
    // the exit tests come first.
    EXPECT_EQ(ui_is_right_to_left(), system_language_is_arabic()) << b;
  }
  set_ui_language(UiLanguage::automatic);
}

}  // namespace
}  // namespace nv
