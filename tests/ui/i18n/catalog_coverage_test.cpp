// Every text the program translates has an Arabic row, and the row keeps the
// text's placeholders (the same names, as often) and its outer blanks. The
// texts are read from the sources themselves (source_texts.h), so a new text
// cannot go without its row.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/i18n/catalog.h"
#include "ui/i18n/source_texts.h"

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

std::vector<test::SourceText> program_texts() {
  const char* source_dir = std::getenv("NVFIND_SOURCE_DIR");
  if (source_dir == nullptr) return {};
  std::vector<test::SourceText> texts;
  for (const char* folder : {"app", "kit"})
    for (test::SourceText& t : test::translated_texts_below(std::filesystem::path(source_dir) / folder))
      texts.push_back(std::move(t));
  return texts;
}

TEST(ArabicCatalog, TranslatesEveryTextTheProgramTranslates) {
  // "the index has no room for this server" once had no row: the texts were
  // a list kept by hand beside the code.
  const std::vector<test::SourceText> texts = program_texts();
  if (std::getenv("NVFIND_SOURCE_DIR") == nullptr) GTEST_SKIP() << "NVFIND_SOURCE_DIR is not set";
  ASSERT_GT(texts.size(), 200u) << "the sources were not read";
  const TranslationCatalog& catalog = arabic_catalog();
  for (const test::SourceText& t : texts) {
    const std::string_view source = t.text;
    if (source.empty()) continue;  // tr("") is an empty line in any language
    const std::string_view* translation = catalog.find("", source);
    if (translation == nullptr) {
      ADD_FAILURE() << t.where << ": no Arabic row for: " << source;
      continue;
    }
    EXPECT_FALSE(translation->empty()) << t.where << ": " << source;
    EXPECT_EQ(placeholders(*translation), placeholders(source)) << t.where << ": " << source;
    EXPECT_EQ(leading_blanks(*translation), leading_blanks(source)) << t.where << ": \"" << source << '"';
    EXPECT_EQ(trailing_blanks(*translation), trailing_blanks(source)) << t.where << ": \"" << source << '"';
  }
}

TEST(SourceTexts, ReadsTheTextsOfTheTranslatingCalls) {
  const struct {
    const char* code;
    std::vector<std::string> texts;
  } cases[] = {
      {R"c(tr("Open"))c", {"Open"}},
      {R"c(x = tr_format("{count} items " "indexed", {{"count", n}});)c", {"{count} items indexed"}},
      {R"c(translate_format("the index has no room for this server", {}))c",
       {"the index has no room for this server"}},
      {R"c(tr(paused ? "Resume indexing" : "Pause indexing"))c", {"Resume indexing", "Pause indexing"}},
      {R"c(entry(tr_key("Copy Path to Clipboard"), C::copy_path))c", {"Copy Path to Clipboard"}},
      {R"c(tr_format("Open {name}?", {{"name", tr("this")}}))c", {"Open {name}?", "this"}},
      {R"c(tr(R"(a "raw" text)"))c", {"a \"raw\" text"}},
      {R"c(tr("say \"hi\"\t\xC3\xA9 \u2026"))c", {"say \"hi\"\t\xC3\xA9 \xE2\x80\xA6"}},
      {R"c(// tr("in a comment")
           /* tr("in a block") */ str("not ours"); x.tr("a member"); tr(variable);)c",
       {}},
      {R"c(auto s = "tr(\"inside a literal\")"; char q = '"'; int n = 1'000; tr("after"))c", {"after"}},
      {R"c(std::string_view tr(std::string_view source);)c", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> found;
    for (const test::SourceText& t : test::translated_texts(c.code, "x.cpp")) found.push_back(t.text);
    EXPECT_EQ(found, c.texts) << c.code;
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
                                   "Nelvo Find", "C:\\Users", "/home/work", "node_modules", "KB", "MB", "GB", "Alpha",
                                   "Beta"};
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
