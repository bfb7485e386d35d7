/*
 * SubstringSet is built from a list of words and tells whether at least one of them occurs in a
 * text. Its answers are checked against a table of overlapping words and against a plain search
 * over random bytes. build returns an optional that is empty when the table would exceed its
 * limit, so the tests check it before calling found_in.
 */
#include "core/query/substring_set.h"

#include <gtest/gtest.h>

#include <random>

namespace nv {
namespace {

// The reference answer: no words give false, and an empty word is found even in an empty text.
bool brute_force(const std::vector<std::string>& words, std::string_view text) {
  for (const auto& w : words)
    if (text.find(w) != std::string_view::npos) return true;
  return false;
}

// In "aaab" with the word "aab", the third a must fall back to the state for "aa" instead of
// starting over, or the b would no longer complete the word. Strings with a zero byte are given an
// explicit length, since a plain literal would end there.
TEST(SubstringSet, FindsAnyWordAsAPlainSearchWould) {
  struct Case {
    std::vector<std::string> words;
    std::string text;
    bool want;
  } cases[] = {
      {{"he", "she", "his", "hers"}, "ushers", true},  // overlapping words, found through a suffix link
      {{"abcd", "bc"}, "xabcx", true},                 // a shorter word inside a longer one's path
      {{"abcd", "cdx"}, "abcdx", true},
      {{"abcd"}, "abc", false},
      {{"aab"}, "aaab", true},  // the failure path back into the word
      {{}, "anything", false},
      {{"", "zz"}, "", true},  // an empty word is in every text
      {{"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"}, "x\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83.txt", true},
      {{std::string("\xFF\x00z", 3)}, std::string("a\xFF\x00z", 4), true},
      {{std::string("\xFF\x00z", 3)}, std::string("a\xFF\x01z", 4), false},
  };
  for (const auto& c : cases) {
    auto set = SubstringSet::build(c.words);
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->found_in(c.text), c.want) << c.text;
  }
}

TEST(SubstringSet, RandomSetsAgreeWithBruteForce) {
  // The fixed seed repeats the same sets on each run, so a failing round can be reproduced.
  std::mt19937_64 rng(3);
  // The bytes are drawn singly, so é is often split into ill-formed UTF-8. The doubled a makes
  // repeated prefixes more likely.
  const std::string alphabet = "aab\xC3\xA9\xFF";
  auto random_text = [&](std::size_t max) {
    std::string s;
    const std::size_t n = rng() % (max + 1);
    for (std::size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> words;
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) {
      std::string w = random_text(5);
      // An empty word matches every text and would make the whole round trivially true.
      if (w.empty()) w = "a";
      words.push_back(w);
    }
    auto set = SubstringSet::build(words);
    ASSERT_TRUE(set.has_value());
    for (int t = 0; t < 40; ++t) {
      const std::string text = random_text(14);
      ASSERT_EQ(set->found_in(text), brute_force(words, text)) << "round " << round;
    }
  }
}

TEST(SubstringSet, EveryByteValueMayOccur) {
  std::vector<std::string> words;
  // Each word is one byte followed by q, with the zero byte and those above 127 included.
  for (int c = 0; c < 256; ++c) words.push_back(std::string(1, static_cast<char>(c)) + "q");
  auto set = SubstringSet::build(words);
  ASSERT_TRUE(set.has_value());
  EXPECT_TRUE(set->found_in(std::string("x\x00q", 3)));
  EXPECT_TRUE(set->found_in("\xFFq"));
  EXPECT_TRUE(set->found_in("qq"));  // "qq" is one of the words too
  EXPECT_FALSE(set->found_in("abc"));
}

TEST(SubstringSet, TooLargeATableIsRefused) {
  std::vector<std::string> words(100, std::string(50, 'a'));
  // The words stay distinct: 3 and 53 both change position 3, but to e and o.
  for (std::size_t i = 0; i < words.size(); ++i) words[i][i % 50] = static_cast<char>('b' + i % 20);
  EXPECT_FALSE(SubstringSet::build(words, /*max_table_cells=*/1000).has_value());
  // The same words fit under the default limit, so the refusal above comes from the limit alone.
  EXPECT_TRUE(SubstringSet::build(words).has_value());
}

}  // namespace
}  // namespace nv
