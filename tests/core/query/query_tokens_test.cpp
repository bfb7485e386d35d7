#include "core/query/query_tokens.h"

#include <gtest/gtest.h>

#include <string>

namespace nv {
namespace {

// Tokens as one text: words in brackets (a leading " marks a quoted word),
// operators as themselves.
std::string show(const std::vector<QueryToken>& tokens) {
  std::string out;
  for (const QueryToken& t : tokens) {
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case QueryToken::Kind::Word: out += "[" + std::string(t.quoted ? "\"" : "") + t.text + "]"; break;
      case QueryToken::Kind::Or: out += "|"; break;
      case QueryToken::Kind::Not: out += "!"; break;
      case QueryToken::Kind::GroupOpen: out += "<"; break;
      case QueryToken::Kind::GroupClose: out += ">"; break;
    }
  }
  return out;
}

TEST(TokenizeQuery, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"   \t ", ""},
      {"a b", "[a] [b]"},
      {"a|b", "[a] | [b]"},
      {"a | b", "[a] | [b]"},
      {"!a", "! [a]"},
      {"a!b", "[a!b]"},
      {"!!a", "! ! [a]"},
      {"<a b>", "< [a] [b] >"},
      {"a<b", "[a] < [b]"},
      {"a>b", "[a] > [b]"},
      {"x:<b", "[x:<b]"},
      {"size:<=10", "[size:<=10]"},
      {"dm:>2020", "[dm:>2020]"},
      {"len:>>", "[len:>>]"},
      {"a=<b", "[a=<b]"},
      {"a==b", "[a==b]"},
      {"\"\"", "[\"]"},
      {"\"a b\"", "[\"a b]"},
      {"\"a|b\"", "[\"a|b]"},
      {"\"!x\"", "[\"!x]"},
      {"\"<a>\"", "[\"<a>]"},
      {"ab\"c d\"e", "[abc de]"},            // a quote inside a word does not mark it
      {"\"ab\"cd", "[\"abcd]"},              // the quoted stretch ends, the word goes on
      {"\"abc", "[\"abc]"},                  // an unclosed quote runs to the end
      {"\"a b", "[\"a b]"},
      {"\"\"!x", "[\"!x]"},                  // "!" after a quoted empty start is a character
      {"\"\" b", "[\"] [b]"},
      {"\"\"<a", "[\"] < [a]"},
      {"a\xE3\x80\x80" "b", "[a] [b]"},      // U+3000 ideographic space
      {"a\xC2\xA0" "b", "[a] [b]"},          // U+00A0 no-break space
      {"a\xE2\x80\xAF" "b", "[a] [b]"},      // U+202F narrow no-break space
      {"a\xC2\x85" "b", "[a] [b]"},          // U+0085 next line
      {"a\xE2\x80\x8B" "b", "[a\xE2\x80\x8B" "b]"},  // U+200B is no white space
      {"|a|", "| [a] |"},
      {"a||b", "[a] | | [b]"},
      {"\"a\"|\"b\"", "[\"a] | [\"b]"},
      {"\xFF", "[\xEF\xBF\xBD]"},            // ill-formed bytes read as U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(show(tokenize_query(c.in)), c.want) << c.in;
}

TEST(QuoteQueryValue, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"\"\"", ""},
      {"abc", "abc"},
      {"a\"b", "ab"},
      {"a b", "\"a b\""},
      {"a|b", "\"a|b\""},
      {"<a>", "\"<a>\""},
      {"!x", "\"!x\""},
      {"a\xE3\x80\x80" "b", "\"a\xE3\x80\x80" "b\""},
      {"size:10", "size:10"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_query_value(c.in), c.want) << c.in;
}

TEST(QuoteQueryValue, QuotedValueTokenizesBackToOneWord) {
  for (const char* value : {"a b", "x|y", "<g>", "!n", "a \"b\" c", "plain"}) {
    auto tokens = tokenize_query(quote_query_value(value));
    ASSERT_EQ(tokens.size(), 1u) << value;
    EXPECT_EQ(tokens[0].kind, QueryToken::Kind::Word) << value;
    std::string want = value;
    std::erase(want, '"');
    EXPECT_EQ(tokens[0].text, want) << value;
  }
}

}  // namespace
}  // namespace nv
