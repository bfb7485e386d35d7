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

std::u32string u32(std::string_view s) {
  std::u32string out;
  for (unsigned char c : s) out.push_back(c);
  return out;
}

TEST(WildcardMatch, Table) {
  struct Case {
    const char* pattern;
    const char* text;
    bool want;
  } cases[] = {
      {"*.txt", "a.txt", true},
      {"*.txt", ".txt", true},
      {"*.txt", "a.txt.bak", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"ab*", "ab", true},
      {"ab*", "abc", true},
      {"ab*", "a", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"?", "", false},
      {"notes", "notes", true},
      {"notes", "notes.txt", false},
      {"*a*b*c*", "xxaxxbxxcxx", true},
      {"*a*b*c*", "xxcxxbxxaxx", false},
      {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"**", "anything", true},
      {"*?", "", false},
      {"*?", "x", true},
      {"*.pdf", "\xE2.pdf", true},  // an ill-formed byte before the literal tail
      {"*.pdf", ".pdf", true},
      {"*.pdf", "pdf", false},
      {"*pdf", "", false},
      {"*?df", "x.pdf", true},
      {"x*y*z", "xzzyz", true},
      {"*\\*", "a\\b", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wildcard_match(u32(c.pattern), c.text), c.want) << c.pattern << " / " << c.text;
}

TEST(WildcardMatch, StarStaysAWildcardWhereTheNameHoldsAStar) {
  // "*" is a legal character of a Linux name; a "*" of the pattern still
  // stands for any run, also where the name has a "*" at that place.
  struct Case {
    const char* pattern;
    const char* text;
    bool want;
  } cases[] = {
      {"*.txt", "*x.txt", true},
      {"*a", "*ba", true},
      {"a*c", "a*bc", true},
      {"*", "*", true},
      {"*x", "**x", true},
      {"*.txt", "*x.pdf", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wildcard_match(u32(c.pattern), c.text), c.want) << c.pattern << " / " << c.text;
}

TEST(WildcardMatch, QuestionMarkIsOneCharacterNotOneByte) {
  EXPECT_TRUE(wildcard_match(U"a?c", "a\xC3\xA9" "c"));         // é
  EXPECT_TRUE(wildcard_match(U"?", "\xF0\x9F\x98\x80"));         // U+1F600
  EXPECT_FALSE(wildcard_match(U"??", "\xF0\x9F\x98\x80"));
  EXPECT_TRUE(wildcard_match(U"*\u00e9", "caf\xC3\xA9"));
  EXPECT_TRUE(wildcard_match(U"\u0627*", "\xD8\xA7\xD8\xA8"));
}

}  // namespace
}  // namespace nv
