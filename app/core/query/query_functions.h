#pragma once
// Function words of the query language: key:value words such as "size:",
// "dm:", "ext:", the type words ("audio:", "pic:" ...), "parent:", "startwith:",
// "endwith:", "len:" and the content keys. A word whose key is none of them is
// no function and becomes a text term.
//
// Pure apart from the clock (dates) and the search generation slot (content);
// any thread. Never fails: a value that does not parse gives an Invalid term.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/query/query_node.h"

namespace nv {

// The term of the function word `text` (modifier prefixes already stripped);
// nothing when the text is no function call. The key before the first ":" is
// compared after ASCII lower-casing; the value keeps its case and blanks.
std::optional<QueryNode> parse_term(std::string_view text, const TermFlags& flags);

// Splits at ";", trims blanks, drops leading "." characters, lower-cases each
// piece and drops the empty ones: " .JPG;png;" gives jpg, png.
std::vector<std::string> parse_extension_list(std::string_view text);

// The built-in extension list of a type word key ("audio", "video", "pic", "doc",
// "exe", "zip"), ";"-separated; nothing for any other key.
std::optional<std::string_view> type_word_extensions(std::string_view key);

}  // namespace nv
