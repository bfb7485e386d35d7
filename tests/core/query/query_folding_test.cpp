/*
 * Checks the folding of Arabic letter variants at two levels: fold_arabic_letters() on plain
 * strings, and fold_query_terms() on query trees. The tree cases either compile a text with
 * folding switched on or build the nodes by hand and fold them in place. describe_query() then
 * shows both effects of folding, the replaced letters and the "folded" flag on the term.
 */
#include "core/query/query_folding.h"

#include <gtest/gtest.h>

#include <string>

#include "core/query/query_compile.h"

namespace nv {
namespace {

// The six variants and what they fold to.
constexpr const char* kAlefMadda = "\xD8\xA2";      // U+0622
constexpr const char* kAlefHamzaAbove = "\xD8\xA3"; // U+0623
constexpr const char* kAlefHamzaBelow = "\xD8\xA5"; // U+0625
constexpr const char* kAlefWasla = "\xD9\xB1";      // U+0671
constexpr const char* kTehMarbuta = "\xD8\xA9";     // U+0629
constexpr const char* kAlefMaksura = "\xD9\x89";    // U+0649
constexpr const char* kAlef = "\xD8\xA7";           // U+0627
constexpr const char* kHeh = "\xD9\x87";            // U+0647
constexpr const char* kYeh = "\xD9\x8A";            // U+064A
constexpr const char* kBeh = "\xD8\xA8";            // U+0628

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (auto p : parts) s += p;
  return s;
}

TEST(FoldArabicLetters, EveryVariant) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {kAlefMadda, kAlef},
      {kAlefHamzaAbove, kAlef},
      {kAlefHamzaBelow, kAlef},
      {kAlefWasla, kAlef},
      {kTehMarbuta, kHeh},
      {kAlefMaksura, kYeh},
      {kAlef, kAlef},
      {kHeh, kHeh},
      {kYeh, kYeh},
      {cat({"x", kAlefHamzaAbove, kBeh, kTehMarbuta, ".txt"}), cat({"x", kAlef, kBeh, kHeh, ".txt"})},
      {cat({kAlefWasla, kAlefMaksura, kAlefMadda}), cat({kAlef, kYeh, kAlef})},
      {"plain ascii", "plain ascii"},
      {"\xD8", "\xD8"},  // a cut sequence stays
  };
  for (const auto& c : cases) {
    std::string storage;
    EXPECT_EQ(fold_arabic_letters(c.in, storage), c.want) << c.in;
    // Compares the table's own two strings: a variant and its base letter both take two bytes, so
    // a folded text keeps its length.
    EXPECT_EQ(c.in.size(), c.want.size());
  }
}

TEST(FoldArabicLetters, NoCopyWithoutTheLetters) {
  std::string text = cat({"abc ", kAlef, kBeh, kHeh, kYeh});
  std::string storage;
  std::string_view out = fold_arabic_letters(text, storage);
  // The same data pointer proves that the result is a view of the input, so the input has to
  // outlive it even though a storage string was passed.
  EXPECT_EQ(out.data(), text.data());
  EXPECT_TRUE(storage.empty());
}

// The flag is set on a text term even if no letter changed, as with "a" in the "a|" case. Regex
// and extension terms keep their letters and get no flag.
TEST(FoldQueryTerms, FoldsTextTermsOnly) {
  std::string word = cat({kAlefHamzaAbove, kBeh});
  std::string folded = cat({kAlef, kBeh});
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {word, "Substring(" + folded + "){folded}"},
      {word + "*", "Wildcard(" + folded + "*){folded}"},
      {"!" + word, "Not(Substring(" + folded + "){folded})"},
      {"a|" + word, "Or(Substring(a){folded}, Substring(" + folded + "){folded})"},
      {"regex:" + word, "Regex(" + word + ")"},
      {"ext:" + word, "ExtensionSet(" + word + ")"},
      {"file:", "EmptyText{files}"},
      {"", "EmptyQuery"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe_query(compile_query(c.in, 0, {}, /*fold=*/true)), c.want) << c.in;
    EXPECT_EQ(describe_query(compile_query(c.in, 0, {}, /*fold=*/false)).find("folded"), std::string::npos);
  }
}

TEST(FoldQueryTerms, FoldsParentAndStartEndTerms) {
  std::vector<QueryNode> kids;
  kids.push_back(ParentTerm{{}, cat({"/", kTehMarbuta})});
  kids.push_back(StartsWithTerm{{}, kAlefMaksura});
  kids.push_back(EndsWithTerm{{}, kAlefMadda});
  kids.push_back(SizeTerm{{}, {CompareOp::Less, 1, 0}});
  QueryNode n = make_and(std::move(kids));
  // Works in place and reaches the children of the And. The size term holds no text and prints
  // without the flag.
  fold_query_terms(n);
  EXPECT_EQ(describe_query(n), cat({"And(Parent(/", kHeh, "){folded}, StartsWith(", kYeh, "){folded}, EndsWith(",
                                    kAlef, "){folded}, Size(Less 1))"}));
}

}  // namespace
}  // namespace nv
