#pragma once
// The terms of the value functions of the query language: "size:", "dm:" and
// "datemodified:", "len:", "parent:" and "infolder:", "startwith:",
// "endwith:" and the content keys ("content:", "utf16content:", ...). The
// extension functions ("ext:" and the type words) live with parse_term
// (query_functions.h), which hands every other key here.
//
// Pure apart from the clock (dates) and the search generation slot (content);
// any thread. Never fails: a size or date that does not parse, or a content
// value that cannot be searched for, gives an Invalid term.

#include <optional>
#include <string_view>

#include "core/query/query_node.h"

namespace nv {

// The term of `key` (ASCII-lower-cased, without ":") with `value` (the text
// after the ":", case and blanks kept), or nothing when `key` is none of the
// functions above. Every term carries the word's node flags.
std::optional<QueryNode> parse_value_function(std::string_view key, std::string_view value, const TermFlags& flags);

}  // namespace nv
