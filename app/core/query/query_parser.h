#pragma once
// Parsing tokens into a query tree: words side by side are ANDed, "|" between
// items ORs them and binds tighter than the blank, "!" negates the next item,
// "<" ... ">" groups. Parsing never fails: operators with nothing to work on are
// dropped, unbalanced groups run to the end or are ignored, and an empty text
// gives EmptyQuery.
//
// Nesting is capped at kMaxQueryNesting levels of groups and negations: a "<" or
// "!" deeper than that counts as absent (it is consumed and ignored), so a pasted
// text of a hundred thousand "<" or "!" neither recurses deeply nor builds a deep
// tree. Lone modifier prefixes ("case: x") are handled in a loop and nest nothing.
//
// Pure apart from what function terms read (query_functions.h); any thread.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "core/query/query_node.h"
#include "core/query/query_tokens.h"

namespace nv {

inline constexpr int kMaxQueryNesting = 256;

// The token list and the position of the next unread token. `nesting` counts the
// groups and negations around the item being parsed.
struct QueryCursor {
  std::span<const QueryToken> tokens;
  std::size_t pos = 0;
  int nesting = 0;

  bool at_end() const { return pos >= tokens.size(); }
  const QueryToken& peek() const { return tokens[pos]; }
};

// Parses items until the tokens end or, when depth > 0, until a group-close
// token, which it leaves unread for the caller. Depth is 0 for the whole query
// and one more for each enclosing group. Items that hold a content term are
// moved (stably) to the end of the AND list.
QueryNode parse_query_sequence(QueryCursor& cursor, std::size_t depth, const TermFlags& flags);

// Parses one item at the cursor: nothing for an OR or group-close token (which it
// consumes) or at the end; a Not, a group or a term otherwise. A word strips its
// modifier prefixes, then becomes a function term or a text term; a word that is
// only prefixes applies them to the next item (an EmptyText term when there is
// none). A word that began with a double quote is taken literally.
std::optional<QueryNode> parse_modifiers(QueryCursor& cursor, std::size_t depth, const TermFlags& flags);

// Tokenizes and parses a whole text at depth 0.
QueryNode parse_query_text(std::string_view text, const TermFlags& flags);

}  // namespace nv
