/*
 * Tests translate_format with and without an installed translator. The installed translator
 * outlasts a single test, so each test sets the one it needs first, and the second puts nullptr
 * back.
 */
#include "core/base/translate.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(TranslateFormat, FillsPlaceholdersInEnglishWithoutATranslator) {
  install_translator(nullptr);
  struct Case {
    std::string_view source;
    std::string want;
  };
  const Case cases[] = {
      {"Indexing stopped | {count} items indexed", "Indexing stopped | 12 items indexed"},
      {"{count}/{count}", "12/12"},
      {"{unknown} stays", "{unknown} stays"},
      {"open { brace {count}", "open { brace {count}"},
      {"no placeholder", "no placeholder"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(translate_format(c.source, {{"count", "12"}}), c.want) << c.source;
}

// Marks the source with "T:" and appends each value after "|", so the result shows that the
// translator received the source with its placeholders still unfilled.
std::string shouting(std::string_view source, const TextValue* values, std::size_t count) {
  std::string out = "T:" + std::string(source);
  for (std::size_t i = 0; i < count; ++i) out += "|" + std::string(values[i].second);
  return out;
}

TEST(TranslateFormat, UsesTheInstalledTranslator) {
  install_translator(&shouting);
  EXPECT_EQ(translate_format("Could not update exclusions: {error}", {{"error", "disk full"}}),
            "T:Could not update exclusions: {error}|disk full");
  install_translator(nullptr);
  EXPECT_EQ(translate_format("a {x}", {{"x", "b"}}), "a b");
}

}  // namespace
}  // namespace nv
