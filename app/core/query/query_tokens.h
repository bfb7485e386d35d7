#pragma once
// Splitting a search text into tokens: words, "|" (OR), "!" (NOT), "<" and ">"
// (groups). Double quotes keep blanks and operator characters inside a word.
//
// Pure functions; any thread. Tokenizing never fails: every text gives a list,
// possibly empty. Ill-formed UTF-8 is read as U+FFFD.

#include <string>
#include <string_view>
#include <vector>

namespace nv {

struct QueryToken {
  enum class Kind : unsigned char { Word, Or, Not, GroupOpen, GroupClose };

  Kind kind = Kind::Word;
  std::string text;     // words only: UTF-8 without the double quotes
  bool quoted = false;  // words only: the word began with a double quote

  bool operator==(const QueryToken&) const = default;
};

std::vector<QueryToken> tokenize_query(std::string_view text);

// Whether the character separates words outside quotes (Unicode White_Space).
bool is_query_blank(char32_t c);

// `text` made safe to put into a query as one word: double quotes removed, then
// wrapped in double quotes when it holds a blank or one of "|", "<", ">", "!".
// An empty result stays empty.
std::string quote_query_value(std::string_view text);

}  // namespace nv
