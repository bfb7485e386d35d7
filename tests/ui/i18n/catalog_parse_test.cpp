/*
 * Feeds parse_catalog short hand-written texts and checks the entries, their exact bytes and the
 * error for a rejected line. A row is context, source and translation, split by tabs, and the
 * context may be empty. Rows are looked up by find(context, source), which gives null when no row
 * matches. The last test runs the same parser over the embedded Arabic text.
 */
#include "ui/i18n/catalog.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(ParseCatalog, AcceptsCommentsEmptyLinesAndCarriageReturns) {
  std::string text =
      "# comment\n"
      "\n"
      "\tOK\tموافق\r\n"
      "ctx\tOK\tغير ذلك\n"
      "\tlast\tأخير";  // no final line feed
  auto parsed = parse_catalog(text);
  // The streamed message is evaluated only when the check fails, so error() is read only after a
  // failed parse.
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->size(), 3u);
  EXPECT_EQ(*parsed->find("", "OK"), "موافق");
  EXPECT_EQ(*parsed->find("ctx", "OK"), "غير ذلك");
  EXPECT_EQ(*parsed->find("", "last"), "أخير");
  EXPECT_EQ(parsed->find("", "missing"), nullptr);
}

// Blanks are not trimmed, so the padded and the plain "OK" are two keys and not a duplicate.
TEST(ParseCatalog, KeysAreExactBytes) {
  auto parsed = parse_catalog("\t   OK   \t   موافق   \n\tOK\tحسنا\n");
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(*parsed->find("", "   OK   "), "   موافق   ");
  EXPECT_EQ(*parsed->find("", "OK"), "حسنا");
}

TEST(ParseCatalog, ViewsPointIntoTheText) {
  std::string text = "\tsource\ttranslation\n";
  auto parsed = parse_catalog(text);
  ASSERT_TRUE(parsed);
  const std::string_view* t = parsed->find("", "source");
  ASSERT_NE(t, nullptr);
  // The first tab, the six letters of "source" and the second tab take 8 bytes, so the translation
  // starts at offset 8. The text must outlive the parsed catalog.
  EXPECT_EQ(t->data(), text.data() + 8);
}

TEST(ParseCatalog, ReportsBrokenLinesByNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Comments and empty lines count towards the line number, and a duplicate is reported at its
  // later row.
  const Case cases[] = {
      {"# c\n\n\ta\tb\tc\n", "catalog line 3 must have three columns and nonempty text"},
      {"\ta\t\n", "catalog line 1 must have three columns and nonempty text"},
      {"\t\tb\n", "catalog line 1 must have three columns and nonempty text"},
      {"\tab\n", "catalog line 1 must have three columns and nonempty text"},
      {"\n\n\n\ta\n", "catalog line 4 must have three columns and nonempty text"},
      {" #x\ty\n", "catalog line 1 must have three columns and nonempty text"},  // no trimming
      {"\ta\tb\n#\n\ta\tc\n", "duplicate source/context at line 3"},
      {"\ta\tb\r\n\r\n", nullptr},  // a line of only CR is empty once the CR is dropped
      {"\ta\tb\n\ta\r\tc\n", nullptr},  // a CR inside the line is text
      {"c\ta\tb\nc\ta\tb\n", "duplicate source/context at line 2"},
      {"c\ta\tb\nd\ta\tb\n", nullptr},  // same source, other context
      {"\ta\tb\r", nullptr},            // last line: its CR stays in the translation
  };
  for (const auto& c : cases) {
    auto parsed = parse_catalog(c.text);
    if (c.error == nullptr) {
      EXPECT_TRUE(parsed) << c.text << ": " << parsed.error();
    } else {
      ASSERT_FALSE(parsed) << c.text;
      EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
  }
}

TEST(ParseCatalog, EmptyTextIsAnEmptyCatalog) {
  auto parsed = parse_catalog("");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), 0u);
}

TEST(EmbeddedCatalog, ParsesAndUsesOnlyTheEmptyContext) {
  auto parsed = parse_catalog(embedded_arabic_catalog_text());
  ASSERT_TRUE(parsed) << parsed.error();
  for (const auto& [key, translation] : parsed->entries) {
    EXPECT_TRUE(key.context.empty()) << key.source;
    EXPECT_EQ(translation.find('\t'), std::string_view::npos) << key.source;
  }
  // The parser drops a CR before a line feed without an error, so only the raw text can show one.
  EXPECT_EQ(embedded_arabic_catalog_text().find('\r'), std::string_view::npos);
}

}  // namespace
}  // namespace nv
