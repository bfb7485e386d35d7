/*
 * Checks how interface text is looked up, filled in and wrapped, in English, where the source text
 * comes back as it is, and in Arabic, where it is a key into the embedded catalog. The language is
 * state shared by all these calls and not an argument, so each test sets it before asking for
 * text.
 */
#include "ui/i18n/tr.h"

#include <gtest/gtest.h>

#include "ui/i18n/catalog.h"
#include "ui/i18n/language.h"

namespace nv {
namespace {

class TrTest : public ::testing::Test {
 protected:
  // The language outlives the test object, so a test that ends in Arabic would change what the
  // next one sees.
  void TearDown() override { set_ui_language(UiLanguage::english); }
};

TEST_F(TrTest, EnglishReturnsTheSourceItself) {
  set_ui_language(UiLanguage::english);
  std::string source = "Exclude source root?";
  std::string_view shown = tr(source);
  EXPECT_EQ(shown.data(), source.data());  // a view of the caller's text, no copy
}

TEST_F(TrTest, ArabicReturnsAViewOfTheCatalog) {
  set_ui_language(UiLanguage::arabic);
  std::string_view shown = tr("Exclude source root?");
  EXPECT_EQ(shown, "هل تريد استبعاد جذر المصدر؟");
  std::string_view text = embedded_arabic_catalog_text();
  // Addresses are compared here, not letters: the whole view must lie inside the catalog's own
  // text.
  EXPECT_GE(shown.data(), text.data());
  EXPECT_LE(shown.data() + shown.size(), text.data() + text.size());
}

TEST_F(TrTest, PaddedKeysAreTheirOwnRows) {
  set_ui_language(UiLanguage::arabic);
  EXPECT_EQ(tr("   OK   "), "   موافق   ");
  EXPECT_EQ(tr(" Cancel "), " إلغاء ");
  // The spaces are part of the key, so a lookup that trimmed them would give both the same answer.
  EXPECT_NE(tr("OK"), tr("   OK   "));
}

TEST_F(TrTest, MissingRowShowsTheSource) {
  set_ui_language(UiLanguage::arabic);
  EXPECT_EQ(tr("no such text in the catalog"), "no such text in the catalog");
  EXPECT_EQ(tr("exclude source root?"), "exclude source root?");  // exact bytes only
  EXPECT_EQ(tr(""), "");
}

TEST_F(TrTest, FormatFillsPlaceholders) {
  set_ui_language(UiLanguage::english);
  EXPECT_EQ(tr_format("{count} objects", {{"count", "1,234"}}), "1,234 objects");
  set_ui_language(UiLanguage::arabic);
  EXPECT_EQ(tr_format("{count} objects", {{"count", "1,234"}}), "1,234 من العناصر");
}

TEST_F(TrTest, PlaceholderRules) {
  set_ui_language(UiLanguage::english);
  struct Case {
    const char* text;
    std::initializer_list<TrValue> values;
    const char* want;
  };
  // A name runs from the first `{` to the next `}`. In "{{x}" it is therefore "{x", which picks
  // "inner" and not "outer".
  const Case cases[] = {
      {"{a} and {b}", {{"a", "1"}}, "1 and {b}"},
      {"{a}{a}", {{"a", "x"}}, "xx"},
      {"open { never closed", {{"never closed", "!"}}, "open { never closed"},
      {"tail {", {}, "tail {"},
      {"{} empty", {{"", "E"}}, "E empty"},
      {"{{x}", {{"{x", "inner"}, {"x", "outer"}}, "inner"},
      {"{a}", {{"a", "first"}, {"a", "second"}}, "first"},
      {"{a}", {{"a", "{b}"}, {"b", "no"}}, "{b}"},  // values are not searched again
      {"no placeholders", {{"a", "1"}}, "no placeholders"},
      {"{ spaced }", {{" spaced ", "ok"}}, "ok"},
      {"}{a}", {{"a", "1"}}, "}1"},
  };
  for (const auto& c : cases) EXPECT_EQ(tr_format(c.text, c.values), c.want) << c.text;
}

TEST_F(TrTest, IsolateLtrOnlyInRightToLeft) {
  set_ui_language(UiLanguage::english);
  EXPECT_EQ(isolate_ltr("/home/user/a.txt"), "/home/user/a.txt");
  set_ui_language(UiLanguage::arabic);
  std::string isolated = isolate_ltr("/home/user/a.txt");
  EXPECT_EQ(isolated, "\u2066/home/user/a.txt\u2069");
  // U+2066 and U+2069 take three bytes each in UTF-8, hence 6 more.
  EXPECT_EQ(isolated.size(), std::string("/home/user/a.txt").size() + 6);
}

// A name holding its own isolate terminator must not end the program's isolate
// early (which would let the rest of the name reorder the sentence).
TEST_F(TrTest, IsolateLtrKeepsANamesFormattingCharactersInert) {
  set_ui_language(UiLanguage::arabic);
  std::string isolated = isolate_ltr("evil\u2069\u202Egpj.exe");
  // U+2069 and U+202E inside the name each become U+2060, an invisible joiner without direction.
  EXPECT_EQ(isolated, "\u2066evil\u2060\u2060gpj.exe\u2069");
  set_ui_language(UiLanguage::english);
  EXPECT_EQ(isolate_ltr("evil\u2069"), "evil\u2069");
}

}  // namespace
}  // namespace nv
