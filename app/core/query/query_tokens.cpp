/*
 * Cuts a query into tokens in one pass over its decoded characters, and quotes a value so that it
 * survives that pass as one word. Tokenizer gathers characters in word_ until a blank or an
 * operator ends the word. run flushes the last word itself, so an unclosed quote reaches to the
 * end of the text.
 */
#include "core/query/query_tokens.h"

#include "core/base/unicode.h"

namespace nv {

bool is_query_blank(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return is_white_space(c);
}

namespace {

// The last character of a non-empty UTF-8 word.
char32_t last_char(const std::string& word) {
  // Steps back over continuation bytes to the lead byte: in "a€", four bytes long, decoding starts
  // at index 1.
  size_t pos = word.size();
  while (pos > 0 && (static_cast<unsigned char>(word[pos - 1]) & 0xC0) == 0x80) --pos;
  if (pos > 0) --pos;
  return decode_utf8(word, pos);
}

class Tokenizer {
 public:
  std::vector<QueryToken> run(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) step(decode_utf8(text, pos));
    emit_word();
    return std::move(tokens_);
  }

 private:
  void step(char32_t c) {
    if (in_quotes_) {
      if (c == '"') {
        in_quotes_ = false;  // ends the quoted stretch, not the word
      } else {
        append_utf8(word_, c);
      }
      return;
    }
    if (is_query_blank(c)) {
      emit_word();
      return;
    }
    switch (c) {
      case '"':
        // Only a quote at the start marks the word: x:"a b" gives the unquoted word x:a b.
        if (word_.empty()) quoted_ = true;
        in_quotes_ = true;
        return;
      case '!':
        // Inside a word the mark is plain text: a!b stays one word.
        if (word_.empty() && !quoted_) {
          push(QueryToken::Kind::Not);
          return;
        }
        break;
      case '<':
      case '>':
        if (!word_.empty()) {
          // Comparison values such as size:<=10, dm:>2020 and len:>> stay one word.
          char32_t last = last_char(word_);
          // In size:<=10 the "<" follows ":" and joins the word; a<b gives a, GroupOpen, b.
          if (last == ':' || last == '=' || last == '<' || last == '>') break;
        }
        emit_word();
        push(c == '<' ? QueryToken::Kind::GroupOpen : QueryToken::Kind::GroupClose);
        return;
      case '|':
        emit_word();
        push(QueryToken::Kind::Or);
        return;
      default:
        break;
    }
    append_utf8(word_, c);
  }

  void emit_word() {
    // An empty pair of quotes still gives a token; a run of blanks gives none.
    if (!word_.empty() || quoted_) tokens_.push_back(QueryToken{QueryToken::Kind::Word, std::move(word_), quoted_});
    word_.clear();
    quoted_ = false;
  }

  void push(QueryToken::Kind kind) { tokens_.push_back(QueryToken{kind, {}, false}); }

  std::vector<QueryToken> tokens_;
  std::string word_;
  bool quoted_ = false;
  bool in_quotes_ = false;
};

}  // namespace

std::vector<QueryToken> tokenize_query(std::string_view text) { return Tokenizer().run(text); }

std::string quote_query_value(std::string_view text) {
  std::string out;
  bool needs_quotes = false;
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = decode_utf8(text, pos);
    if (c == '"') continue;
    if (is_query_blank(c) || c == '|' || c == '<' || c == '>' || c == '!') needs_quotes = true;
    append_utf8(out, c);
  }
  if (out.empty() || !needs_quotes) return out;
  return "\"" + out + "\"";
}

}  // namespace nv
