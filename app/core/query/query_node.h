#pragma once
// The compiled query: a tree of terms joined by And, Or and Not.
//
// A tree is built once per search (compile_query, query_compile.h) and from then
// on only read, by many matching threads at once: nothing in it changes after
// compiling, and its compiled expressions are RE2 objects, which allow
// concurrent matching. A node owns its children. Trees are move-only.
//
// The parser caps nesting (kMaxQueryNesting, query_parser.h), so a compiled tree
// is at most a few hundred levels deep; destroying a tree never recurses
// whatever its depth, so a hand-built chain of a million Not nodes is safe too.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/values/comparison.h"

namespace re2 {
class RE2;
}

namespace nv {

class ByteClassLiteral;
class ContentReads;

// The node kind; its number is the index of the node's alternative in
// QueryNode::Value. The terms are the kinds 0 to 12, the structure 13 to 16.
enum class QueryNodeKind : std::uint64_t {
  EmptyText = 0,     // matches every entry its files-only/folders-only flags let through
  Substring = 1,     // the text occurs in the name (or path)
  Wildcard = 2,      // "*" and "?" pattern over the whole name (or path)
  Regex = 3,         // regular expression found anywhere in the name (or path)
  ExtensionSet = 4,  // the file's extension is one of a list
  Size = 5,          // file size comparison
  DateModified = 6,  // modification time comparison
  Parent = 7,        // the lower-cased path of the direct parent folder
  StartsWith = 8,    // the name (or path) begins with a text
  EndsWith = 9,      // the name (or path) ends with a text
  NameLength = 10,   // count of characters of the name (or path)
  Content = 11,      // the file's bytes match a pattern
  Invalid = 12,      // never matches: a value that did not parse
  EmptyQuery = 13,   // matches everything
  And = 14,
  Or = 15,
  Not = 16,
};

// The term kinds are the node kinds 0 to 12; one enumeration serves both so that
// a term's kind is the node's kind.
using QueryTermKind = QueryNodeKind;

inline constexpr bool is_term_kind(QueryNodeKind k) { return k <= QueryNodeKind::Invalid; }

// The per-word switches that travel with the parse, in this order. The first four
// start from MatchOptions, the last three from 0; modifier prefixes change them.
struct TermFlags {
  std::uint8_t case_sensitive = 0;
  std::uint8_t whole_word = 0;
  std::uint8_t path = 0;
  std::uint8_t regex = 0;
  std::uint8_t whole_file_name = 0;
  std::uint8_t files_only = 0;
  std::uint8_t folders_only = 0;

  bool operator==(const TermFlags&) const = default;
};

// The six flag bytes every term carries. `folded` is set only by the Arabic
// folding pass; the rest come from the word's TermFlags (the regex and
// whole-file-name switches choose the term kind instead and are not kept).
struct NodeFlags {
  std::uint8_t folded = 0;
  std::uint8_t case_sensitive = 0;
  std::uint8_t whole_word = 0;
  std::uint8_t path = 0;
  std::uint8_t files_only = 0;
  std::uint8_t folders_only = 0;

  bool operator==(const NodeFlags&) const = default;
};

NodeFlags node_flags_from(const TermFlags& f);

struct EmptyTextTerm {
  NodeFlags flags;
};
struct SubstringTerm {
  NodeFlags flags;
  std::string text;  // lower-cased unless case-sensitive
};
struct WildcardTerm {
  NodeFlags flags;
  std::u32string pattern;  // Unicode scalar values; lower-cased unless case-sensitive
};
struct RegexTerm {
  NodeFlags flags;
  std::shared_ptr<const re2::RE2> re;  // compiled; case-insensitivity lives in it
};
struct ExtensionSetTerm {
  NodeFlags flags;
  std::vector<std::string> extensions;  // lower-cased, without leading dots
};
struct SizeTerm {
  NodeFlags flags;
  Comparison cmp;  // byte counts
};
struct DateModifiedTerm {
  NodeFlags flags;
  Comparison cmp;  // Unix seconds
};
struct ParentTerm {
  NodeFlags flags;
  std::string path;  // lower-cased folder path without trailing "/"
};
struct StartsWithTerm {
  NodeFlags flags;
  std::string text;
};
struct EndsWithTerm {
  NodeFlags flags;
  std::string text;
};
struct NameLengthTerm {
  NodeFlags flags;
  Comparison cmp;  // character counts
};
struct ContentTerm {
  NodeFlags flags;
  std::uint64_t generation = 0;             // the search it was compiled for
  std::shared_ptr<const re2::RE2> pattern;  // over raw bytes
  std::uint64_t max_match_bytes = 0;        // longest match; 0: unbounded (content_pattern.h)
  std::shared_ptr<const ByteClassLiteral> literal;  // searched instead of `pattern` when set
  // Set while the search worker answers the term from files it reads outside
  // the index lock (content_reads.h), with the term's place there; null: the
  // term reads the file itself.
  ContentReads* reads = nullptr;
  std::uint32_t slot = 0;
};
struct InvalidTerm {
  NodeFlags flags;
};

struct QueryNode;

struct EmptyQueryNode {};
struct AndNode {
  std::vector<QueryNode> children;
};
struct OrNode {
  std::vector<QueryNode> children;
};
struct NotNode {
  std::unique_ptr<QueryNode> child;  // never null in a built tree
};

struct QueryNode {
  // Alternative i has the kind i.
  using Value = std::variant<EmptyTextTerm, SubstringTerm, WildcardTerm, RegexTerm, ExtensionSetTerm,
                             SizeTerm, DateModifiedTerm, ParentTerm, StartsWithTerm, EndsWithTerm,
                             NameLengthTerm, ContentTerm, InvalidTerm, EmptyQueryNode, AndNode, OrNode,
                             NotNode>;

  Value value;

  QueryNode();  // EmptyQuery
  template <class T>
    requires std::is_constructible_v<Value, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, QueryNode>)
  QueryNode(T&& v) : value(std::forward<T>(v)) {}
  QueryNode(QueryNode&&) noexcept;
  QueryNode& operator=(QueryNode&&) noexcept;
  QueryNode(const QueryNode&) = delete;
  QueryNode& operator=(const QueryNode&) = delete;
  ~QueryNode();

  QueryNodeKind kind() const { return static_cast<QueryNodeKind>(value.index()); }

  // The six flag bytes of a term; null for the structure kinds.
  const NodeFlags* flags() const;
  NodeFlags* flags();
};

// Builders for the structure nodes.
QueryNode make_not(QueryNode child);
QueryNode make_and(std::vector<QueryNode> children);
QueryNode make_or(std::vector<QueryNode> children);

// Whether the tree holds a Content term anywhere (through Not, And and Or): such
// a query reads files. The parser puts these items last in every And.
bool query_has_content_term(const QueryNode& node);

// A one-line text of the tree for tests and logs, such as
// "And(Substring(a), Or(Substring(b), Not(Wildcard(c*))))". A term's set flags
// follow it in braces: "Substring(Foo){case,ww,path,files,folders,folded}".
std::string describe_query(const QueryNode& node);

}  // namespace nv
