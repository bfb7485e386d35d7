#include "core/query/query_text_match.h"

#include <gtest/gtest.h>

#include <string>

namespace nv {
namespace {

TEST(WholeWordFind, Table) {
  struct Case {
    const char* text;
    const char* needle;
    bool want;
  } cases[] = {
      {"foo", "foo", true},
      {"foo-bar", "foo", true},
      {"my foo", "foo", true},
      {"foo.txt", "foo", true},
      {"foobar", "foo", false},
      {"foo_bar", "foo", false},
      {"barfoo", "foo", false},
      {"foo2", "foo", false},
      {"a-foo", "-foo", false},  // only the characters around the occurrence count
      {"a -foo", "-foo", true},
      {"foofoo foo", "foo", true},      // a later occurrence is bounded
      {"xfoo foox", "foo", false},
      {"aaa", "aa", false},              // overlapping occurrences are all tried
      {"aa-aa", "aa", true},
      {"caf\xC3\xA9" "foo", "foo", false},  // é is a word character
      {"\xE2\x80\x94" "foo\xE2\x80\x94", "foo", true},  // em dashes are not
      {"\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8 x", "x", true},
      {"\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8x", "x", false},  // Arabic letters are word characters
      {"\xD9\xA3x", "x", false},                          // so are Arabic-Indic digits
      {"", "foo", false},
      {"fo", "foo", false},
  };
  for (const auto& c : cases) EXPECT_EQ(whole_word_find(c.text, c.needle), c.want) << c.text << " / " << c.needle;
}

TEST(ContainsBytes, Table) {
  struct Case {
    const char* text;
    const char* needle;
    bool want;
  } cases[] = {
      {"", "", true},        {"abc", "", true},      {"", "a", false},      {"abc", "abc", true},
      {"abc", "abcd", false}, {"abc", "c", true},    {"abc", "bc", true},   {"aaab", "aab", true},
      {"abab", "bab", true}, {"abab", "bb", false},  {"xyz", "y", true},
  };
  for (const auto& c : cases) EXPECT_EQ(contains_bytes(c.text, c.needle), c.want) << c.text << " / " << c.needle;
  EXPECT_TRUE(contains_bytes(std::string_view("a\0b", 3), std::string_view("\0b", 2)));
}

}  // namespace
}  // namespace nv
