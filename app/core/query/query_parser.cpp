/*
 * Turns query text into a tree by recursive descent over a token list. parse_query_sequence
 * gathers AND items, each possibly an OR list, and calls parse_modifiers for each single item,
 * which calls back into the sequence for a group and into itself for a negation. They share one
 * QueryCursor, whose position only moves forward, while switches are passed down by value of the
 * current item and do not flow back up.
 */
#include "core/query/query_parser.h"

#include <algorithm>
#include <vector>

#include "core/query/query_functions.h"
#include "core/query/query_modifiers.h"
#include "core/query/query_text_term.h"

namespace nv {

namespace {

using Kind = QueryToken::Kind;

// One more level of nesting for the duration of a nested parse.
class NestingGuard {
 public:
  explicit NestingGuard(QueryCursor& c) : c_(c) { ++c_.nesting; }
  ~NestingGuard() { --c_.nesting; }
  // A copy would lower the count a second time.
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  QueryCursor& c_;
};

QueryNode word_term(std::string_view text, const TermFlags& flags) {
  if (auto fn = parse_term(text, flags)) return std::move(*fn);
  return build_text_term(text, flags);
}

// No items give EmptyQuery and a single item is returned unwrapped, so an And or Or built here has
// at least two children.
QueryNode collapse(std::vector<QueryNode> items, bool is_or) {
  if (items.empty()) return QueryNode();
  if (items.size() == 1) return std::move(items.front());
  return is_or ? make_or(std::move(items)) : make_and(std::move(items));
}

}  // namespace

std::optional<QueryNode> parse_modifiers(QueryCursor& cursor, std::size_t depth, const TermFlags& start_flags) {
  // A private copy: in "case:foo bar" the switch reaches foo but not bar.
  TermFlags flags = start_flags;
  // Set once a word made only of prefixes has been read: the item that follows
  // takes its switches, and when none follows the result is an EmptyText term.
  bool lone_prefix = false;
  // Reads `flags` when called, so all prefixes gathered by then count: "folder:" alone gives an
  // EmptyText term that lets through folders.
  auto nothing = [&]() -> std::optional<QueryNode> {
    if (lone_prefix) return QueryNode(EmptyTextTerm{node_flags_from(flags)});
    return std::nullopt;
  };

  while (!cursor.at_end()) {
    const QueryToken& token = cursor.peek();
    ++cursor.pos;
    switch (token.kind) {
      case Kind::Or:
      case Kind::GroupClose:
        return nothing();
      case Kind::Not: {
        // The token is already consumed, so continuing drops the operator and keeps the switches
        // read so far.
        if (cursor.nesting >= kMaxQueryNesting) continue;
        std::optional<QueryNode> inner;
        {
          NestingGuard guard(cursor);
          inner = parse_modifiers(cursor, depth, flags);
        }
        // A negation with no operand is dropped, but a lone prefix before it still yields its
        // EmptyText term.
        if (!inner) return nothing();
        return make_not(std::move(*inner));
      }
      case Kind::GroupOpen: {
        if (cursor.nesting >= kMaxQueryNesting) continue;
        QueryNode group;
        {
          NestingGuard guard(cursor);
          group = parse_query_sequence(cursor, depth + 1, flags);
        }
        if (!cursor.at_end() && cursor.peek().kind == Kind::GroupClose) ++cursor.pos;
        return group;
      }
      case Kind::Word: {
        // Tested before prefixes are stripped, so a quoted "case:x" is searched as text; switches
        // from an earlier lone prefix still apply.
        if (token.quoted) return build_text_term(token.text, flags);
        std::string_view rest = token.text;
        while (std::size_t n = apply_modifier_prefix(rest, flags)) rest.remove_prefix(n);
        if (rest.empty()) {
          lone_prefix = true;
          continue;
        }
        return word_term(rest, flags);
      }
    }
  }
  return nothing();
}

QueryNode parse_query_sequence(QueryCursor& cursor, std::size_t depth, const TermFlags& flags) {
  std::vector<QueryNode> and_items;
  while (!cursor.at_end()) {
    Kind kind = cursor.peek().kind;
    if (kind == Kind::Or) {
      ++cursor.pos;
      continue;
    }
    if (kind == Kind::GroupClose) {
      if (depth > 0) break;
      ++cursor.pos;
      continue;
    }
    std::vector<QueryNode> or_items;
    if (auto item = parse_modifiers(cursor, depth, flags)) or_items.push_back(std::move(*item));
    while (!cursor.at_end() && cursor.peek().kind == Kind::Or) {
      ++cursor.pos;
      if (cursor.at_end()) break;
      Kind next = cursor.peek().kind;
      // Leaves the token to the outer loop. In "<a|>" parse_modifiers would otherwise consume the
      // ">" and the group would run on past its end.
      if (next == Kind::Or || next == Kind::GroupClose) break;
      if (auto item = parse_modifiers(cursor, depth, flags)) or_items.push_back(std::move(*item));
    }
    if (!or_items.empty()) and_items.push_back(collapse(std::move(or_items), /*is_or=*/true));
  }
  // Items that read files go last, so that cheap tests reject entries first.
  std::vector<bool> reads_files(and_items.size());
  for (size_t i = 0; i < and_items.size(); ++i) reads_files[i] = query_has_content_term(and_items[i]);
  if (std::find(reads_files.begin(), reads_files.end(), true) != reads_files.end()) {
    std::vector<QueryNode> ordered;
    ordered.reserve(and_items.size());
    // Pass 0 moves the items without content terms and pass 1 the rest, each in their original
    // order. And gives the same answer in either order.
    for (int pass = 0; pass < 2; ++pass)
      for (size_t i = 0; i < and_items.size(); ++i)
        if (reads_files[i] == (pass == 1)) ordered.push_back(std::move(and_items[i]));
    and_items = std::move(ordered);
  }
  return collapse(std::move(and_items), /*is_or=*/false);
}

QueryNode parse_query_text(std::string_view text, const TermFlags& flags) {
  std::vector<QueryToken> tokens = tokenize_query(text);
  // The cursor only views `tokens`, which must therefore outlive the parse.
  QueryCursor cursor{tokens, 0, 0};
  return parse_query_sequence(cursor, 0, flags);
}

}  // namespace nv
