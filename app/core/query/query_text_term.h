#pragma once
// The text term of a word that is no function: a substring, a wildcard pattern
// or a regular expression over the entry's name, or over its full path when the
// path switch is on or the text holds "/".
//
// Pure; any thread. Never fails: a regular expression that does not compile
// gives an Invalid term, which matches nothing.

#include <string_view>

#include "core/query/query_node.h"

namespace nv {

// A term of kind EmptyText, Substring, Wildcard, Regex or Invalid:
// - empty text: EmptyText;
// - regex switch on: Regex over Unicode text, case-insensitive unless
//   case-sensitive; Invalid when it does not compile;
// - otherwise the text, lower-cased unless case-sensitive (the same mapping as
//   the index's lower-cased names), becomes a Wildcard when it holds "*" or "?"
//   or the whole-file-name switch is on, else a Substring. A "/" in the text
//   sets the term's path byte.
QueryNode build_text_term(std::string_view text, const TermFlags& flags);

// `text` unchanged when `case_sensitive`, else lower-cased with the full mapping.
std::string lower_unless_case(std::string_view text, bool case_sensitive);

}  // namespace nv
