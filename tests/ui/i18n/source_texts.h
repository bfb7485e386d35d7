/*
 * Finds the texts by a light scan of C++ code, not a full parse. translated_texts_below walks a
 * folder and hands the bytes of each source file to translated_texts, which cuts them into tokens
 * and looks for a translating name followed by "(". From there it reads the first argument only. A
 * call nested in another is found when the outer loop reaches its own name.
 */
#pragma once
// The texts the program translates, read from its sources: every string
// literal written as the text of tr(), tr_format(), translate_format() or
// tr_key() (adjacent literals joined, each branch of a "?:" a text of its own).
// Comments and character literals are skipped; a call whose text is a variable
// gives nothing.

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/unicode.h"

namespace nv::test {

// Both members own their bytes, so a text outlives the file buffer it was read from.
struct SourceText {
  std::string text;
  std::string where;  // "file:line"
};

namespace source_texts_detail {

// A literal's text has no quotes and its escapes are already resolved. Punctuation is one
// character a token, so "->" comes as "-" and ">".
struct Token {
  enum Kind { literal, identifier, punctuation } kind;
  std::string text;
  std::size_t line;
};

inline bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The bytes a quoted literal's body stands for (the escapes the sources use).
inline std::string unescape(std::string_view body) {
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    // A backslash that ends the body has nothing to escape and is kept.
    if (body[i] != '\\' || i + 1 == body.size()) {
      out.push_back(body[i]);
      continue;
    }
    const char e = body[++i];
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'x': {
        int value = 0, digits = 0;
        // C++ sets no limit on the digits after \x, so the run is read to its end; in \xC3\xA9 the
        // second backslash ends the first byte.
        while (i + 1 < body.size() && std::isxdigit(static_cast<unsigned char>(body[i + 1])) != 0) {
          value = value * 16 + std::stoi(std::string(1, body[++i]), nullptr, 16);
          ++digits;
        }
        out.push_back(static_cast<char>(digits == 0 ? 'x' : value));
        break;
      }
      case 'u':
      case 'U': {
        const std::size_t digits = e == 'u' ? 4 : 8;
        if (i + digits >= body.size()) {
          out.push_back(e);
          break;
        }
        const auto cp = static_cast<char32_t>(std::stoul(std::string(body.substr(i + 1, digits)), nullptr, 16));
        i += digits;
        append_utf8(out, cp);
        break;
      }
      default:
        if (e >= '0' && e <= '7') {
          int value = e - '0';
          // An octal escape has at most three digits, so two may follow the first: \101 gives 1,
          // then 8, then 65.
          for (int k = 0; k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++k)
            value = value * 8 + (body[++i] - '0');
          out.push_back(static_cast<char>(value));
        } else {
          out.push_back(e);  // \" \' \\ \?
        }
    }
  }
  return out;
}

inline std::vector<Token> tokens(std::string_view s) {
  std::vector<Token> out;
  std::size_t line = 1;
  auto count_lines = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < s.size(); ++k) line += s[k] == '\n';
  };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (s.substr(i, 2) == "//") {
      const std::size_t end = s.find('\n', i);
      // Stops on the line feed, not after it, so that the last branch counts it.
      i = end == std::string_view::npos ? s.size() : end;
    } else if (s.substr(i, 2) == "/*") {
      const std::size_t end = s.find("*/", i + 2);
      const std::size_t stop = end == std::string_view::npos ? s.size() : end + 2;
      count_lines(i, stop);
      i = stop;
    } else if (c == 'R' && s.substr(i, 2) == "R\"" && (i == 0 || !identifier_char(s[i - 1]))) {
      const std::size_t open = s.find('(', i + 2);
      if (open == std::string_view::npos) break;
      // The delimiter belongs to the end mark: a literal opened by R"c( ends only at )c", so
      // quotes and parentheses may stand in its body.
      const std::string closing = ")" + std::string(s.substr(i + 2, open - i - 2)) + "\"";
      const std::size_t end = s.find(closing, open + 1);
      if (end == std::string_view::npos) break;
      // Pushed before the lines are counted, so the token keeps the line where the literal starts.
      out.push_back({Token::literal, std::string(s.substr(open + 1, end - open - 1)), line});
      count_lines(i, end);
      i = end + closing.size();
    } else if (c == '\'' && i > 0 && std::isalnum(static_cast<unsigned char>(s[i - 1])) != 0) {
      // Only the mark is skipped; read as an opening quote, it would swallow the code after it.
      ++i;  // a digit separator (1'000)
    } else if (c == '"' || c == '\'') {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != c) j += s[j] == '\\' ? 2 : 1;
      // A character literal gives no token, but it must be passed over whole, or the quote in '"'
      // would open a string.
      if (c == '"') out.push_back({Token::literal, unescape(s.substr(i + 1, j - i - 1)), line});
      i = j + 1;
    } else if (identifier_char(c)) {
      // Takes the whole run, so "str" is one token and does not match "tr". Numbers also come out
      // as identifiers.
      std::size_t j = i;
      while (j < s.size() && identifier_char(s[j])) ++j;
      out.push_back({Token::identifier, std::string(s.substr(i, j - i)), line});
      i = j;
    } else {
      if (c == '\n') ++line;
      if (std::isspace(static_cast<unsigned char>(c)) == 0) out.push_back({Token::punctuation, std::string(1, c), line});
      ++i;
    }
  }
  return out;
}

inline bool translating_call(std::string_view name) {
  return name == "tr" || name == "tr_format" || name == "translate_format" || name == "tr_key";
}

}  // namespace source_texts_detail

// The translated texts written in one source text; `file` names it in `where`.
inline std::vector<SourceText> translated_texts(std::string_view source, const std::string& file) {
  using namespace source_texts_detail;
  const std::vector<Token> t = tokens(source);
  std::vector<SourceText> out;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].kind != Token::identifier || !translating_call(t[i].text) || t[i + 1].text != "(") continue;
    // The ">" is the second half of "->". A name after "::" still counts.
    if (i > 0 && (t[i - 1].text == "." || t[i - 1].text == ">")) continue;  // a member of something else
    int depth = 0;
    bool joining = false;  // the previous token was a literal: adjacent literals are one text
    // Depth 0 is the call's own argument list. In tr_format("Open {name}?", {{"name",
    // tr("this")}}) the first literal is taken and the comma after it ends the scan.
    for (std::size_t k = i + 2; k < t.size(); ++k) {
      const Token& token = t[k];
      if (token.kind == Token::punctuation) {
        if (token.text == "(" || token.text == "{" || token.text == "[") ++depth;
        if (token.text == ")" || token.text == "}" || token.text == "]") {
          if (depth == 0) break;
          --depth;
        }
        if (token.text == "," && depth == 0) break;
      }
      if (token.kind == Token::literal && depth == 0) {
        if (joining) {
          out.back().text += token.text;
        } else {
          out.push_back({token.text, file + ":" + std::to_string(token.line)});
        }
        joining = true;
      } else {
        // Other tokens end a text, so the ":" of a "?:" makes the second branch a new entry.
        joining = false;
      }
    }
  }
  return out;
}

// The translated texts of every .cpp and .h file below `root`.
inline std::vector<SourceText> translated_texts_below(const std::filesystem::path& root) {
  std::vector<SourceText> out;
  // A root that does not exist throws here.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Taken relative to the root's parent, so the place starts with the root's own name, as in
    // "app/x.cpp:12".
    for (SourceText& text : translated_texts(bytes.str(), entry.path().lexically_relative(root.parent_path())))
      out.push_back(std::move(text));
  }
  return out;
}

}  // namespace nv::test
