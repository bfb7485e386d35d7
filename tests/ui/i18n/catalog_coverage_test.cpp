// Every English text of the window has an Arabic row, and the row keeps the
// text's placeholders (the same names, as often) and its outer blanks.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/i18n/catalog.h"
#include "ui/i18n/english_texts.h"

namespace nv {
namespace {

std::vector<std::string> placeholders(std::string_view text) {
  std::vector<std::string> names;
  size_t pos = 0;
  while ((pos = text.find('{', pos)) != std::string_view::npos) {
    size_t close = text.find('}', pos + 1);
    if (close == std::string_view::npos) break;
    names.emplace_back(text.substr(pos, close - pos + 1));
    pos = close + 1;
  }
  std::sort(names.begin(), names.end());
  return names;
}

size_t leading_blanks(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos ? s.size() : s.find_first_not_of(' '); }
size_t trailing_blanks(std::string_view s) {
  size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? s.size() : s.size() - last - 1;
}

bool has_arabic_letter(std::string_view s) {
  // U+0600..U+06FF are encoded with lead bytes 0xD8..0xDB.
  return std::any_of(s.begin(), s.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 0xD8 && b <= 0xDB;
  });
}

TEST(ArabicCatalog, TranslatesEveryEnglishText) {
  const TranslationCatalog& catalog = arabic_catalog();
  for (std::string_view source : test::kEnglishTexts) {
    const std::string_view* translation = catalog.find("", source);
    ASSERT_NE(translation, nullptr) << "no row for: " << source;
    EXPECT_FALSE(translation->empty()) << source;
    EXPECT_EQ(placeholders(*translation), placeholders(source)) << source;
    EXPECT_EQ(leading_blanks(*translation), leading_blanks(source)) << '"' << source << '"';
    EXPECT_EQ(trailing_blanks(*translation), trailing_blanks(source)) << '"' << source << '"';
  }
}

TEST(ArabicCatalog, RowsNamedOnlyByTheirKeysExist) {
  for (std::string_view key : {kLicenceComponentHeader, kMakerLine, kCopyrightNotice, kWarrantyNotice,
                               kMakerWebAddress, std::string_view("Copy"), std::string_view("Move"),
                               std::string_view("Delete")}) {
    EXPECT_NE(arabic_catalog().find("", key), nullptr) << key;
  }
}

TEST(ArabicCatalog, KeysThatAreTheirOwnTranslation) {
  for (std::string_view key : {"Ctrl+C", "F5", "YYYY-MM-DD", "x {count}", "jpg png gif", "pdf;docx;txt",
                               "Nelvo Find"}) {
    const std::string_view* t = arabic_catalog().find("", key);
    ASSERT_NE(t, nullptr) << key;
    EXPECT_EQ(*t, key);
  }
}

TEST(ArabicCatalog, SentencesAreInArabicScript) {
  // Every row whose English text has a word of three letters or more is written
  // in Arabic letters, except the keys that stay as they are.
  const std::string_view same[] = {"Ctrl+C", "Ctrl+A", "Ctrl+P", "Ctrl+Shift+F", "Enter", "F5",
                                   "YYYY-MM-DD", "x {count}", "jpg png gif", "pdf;docx;txt",
                                   "Nelvo Find", "C:\\Users", "KB", "MB", "GB", "Alpha", "Beta"};
  for (const auto& [key, translation] : arabic_catalog().entries) {
    if (std::find(std::begin(same), std::end(same), key.source) != std::end(same)) continue;
    if (key.source == kMakerWebAddress) continue;
    EXPECT_TRUE(has_arabic_letter(translation)) << key.source << " -> " << translation;
  }
}

TEST(ArabicCatalog, EmptyKeyIsLeftOut) {
  EXPECT_EQ(arabic_catalog().find("", ""), nullptr);
}

}  // namespace
}  // namespace nv
