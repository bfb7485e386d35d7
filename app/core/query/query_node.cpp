/*
 * Carries the ownership, search and printing of the query tree. Destruction and the search for
 * content terms walk the tree with an explicit work list, so their call depth does not grow with
 * the tree; printing recurses once per level instead. Moving a node hands its children over and
 * leaves the source childless, and both assignment and destruction rely on that. Flags are reached
 * through one visitor that tells terms from structure nodes by whether the alternative has a
 * `flags` member.
 */
#include "core/query/query_node.h"

#include <re2/re2.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <utility>

#include "core/base/unicode.h"

namespace nv {

NodeFlags node_flags_from(const TermFlags& f) {
  return NodeFlags{.folded = 0,
                   .case_sensitive = f.case_sensitive,
                   .whole_word = f.whole_word,
                   .path = f.path,
                   .files_only = f.files_only,
                   .folders_only = f.folders_only};
}

namespace {

// A Not whose child has been moved away counts as childless, just as a term does.
bool has_children(const QueryNode& n) {
  if (const auto* a = std::get_if<AndNode>(&n.value)) return !a->children.empty();
  if (const auto* o = std::get_if<OrNode>(&n.value)) return !o->children.empty();
  if (const auto* x = std::get_if<NotNode>(&n.value)) return x->child != nullptr;
  return false;
}

// Moves the children of `n` to the end of `out`, leaving `n` childless.
void take_children(QueryNode& n, std::vector<QueryNode>& out) {
  // Moving the nodes out first leaves childless shells in the vector, so clear() does not descend
  // into subtrees.
  auto move_all = [&out](std::vector<QueryNode>& children) {
    for (QueryNode& c : children) out.push_back(std::move(c));
    children.clear();
  };
  if (auto* a = std::get_if<AndNode>(&n.value)) {
    move_all(a->children);
  } else if (auto* o = std::get_if<OrNode>(&n.value)) {
    move_all(o->children);
  } else if (auto* x = std::get_if<NotNode>(&n.value)) {
    if (x->child) {
      out.push_back(std::move(*x->child));
      x->child.reset();
    }
  }
}

}  // namespace

QueryNode::QueryNode() : value(EmptyQueryNode{}) {}
// The source keeps its kind but loses its children: a moved-from And is an And with an empty list,
// and a moved-from Not holds null.
QueryNode::QueryNode(QueryNode&&) noexcept = default;
QueryNode& QueryNode::operator=(QueryNode&& other) noexcept {
  if (this != &other) {
    // Dismantle the old subtree without recursion before taking the new one.
    QueryNode old(std::move(*this));
    // `old` is destroyed only after this line. `other` may therefore be a node inside the subtree
    // being replaced: its storage now belongs to `old` and is still alive while its value is
    // taken.
    value = std::move(other.value);
  }
  return *this;
}

// Default destruction would recurse once per level. The children are instead
// moved onto a work list and dismantled one by one, so every node is destroyed
// while it has no children left.
QueryNode::~QueryNode() {
  // This return also ends the recursion: the emptied nodes destroyed by the loop below come back
  // into this destructor and leave here, without a work list of their own.
  if (!has_children(*this)) return;
  std::vector<QueryNode> pending;
  take_children(*this, pending);
  while (!pending.empty()) {
    // The node must leave the list before its children are added, since growing `pending` would
    // invalidate a reference to its last element. For Not(And(a, b)) the list holds And, then a
    // and b, then a, then nothing.
    QueryNode n = std::move(pending.back());
    pending.pop_back();
    take_children(n, pending);
  }
}

const NodeFlags* QueryNode::flags() const {
  return std::visit(
      [](const auto& v) -> const NodeFlags* {
        // Chosen at compile time for each alternative, so a new term type with a `flags` member is
        // covered without a change here. The pointer leads into the node itself and dies with its
        // value.
        if constexpr (requires { v.flags; }) {
          return &v.flags;
        } else {
          return nullptr;
        }
      },
      value);
}

// as_const selects the const overload; without it this function would call itself. Casting the
// const away is sound because *this is not const here.
NodeFlags* QueryNode::flags() { return const_cast<NodeFlags*>(std::as_const(*this).flags()); }

QueryNode make_not(QueryNode child) { return QueryNode(NotNode{std::make_unique<QueryNode>(std::move(child))}); }
QueryNode make_and(std::vector<QueryNode> children) { return QueryNode(AndNode{std::move(children)}); }
QueryNode make_or(std::vector<QueryNode> children) { return QueryNode(OrNode{std::move(children)}); }

bool query_has_content_term(const QueryNode& node) {
  // Holds borrowed pointers, so the tree must stay unchanged during the walk. The walk stops at
  // the first Content term.
  std::vector<const QueryNode*> pending{&node};
  while (!pending.empty()) {
    const QueryNode* n = pending.back();
    pending.pop_back();
    switch (n->kind()) {
      case QueryNodeKind::Content: return true;
      case QueryNodeKind::Not:
        if (const auto& c = std::get<NotNode>(n->value).child) pending.push_back(c.get());
        break;
      case QueryNodeKind::And:
        for (const QueryNode& c : std::get<AndNode>(n->value).children) pending.push_back(&c);
        break;
      case QueryNodeKind::Or:
        for (const QueryNode& c : std::get<OrNode>(n->value).children) pending.push_back(&c);
        break;
      default: break;
    }
  }
  return false;
}

namespace {

const char* op_name(CompareOp op) {
  switch (op) {
    case CompareOp::InRange: return "InRange";
    case CompareOp::Less: return "Less";
    case CompareOp::AtMost: return "AtMost";
    case CompareOp::Greater: return "Greater";
    case CompareOp::AtLeast: return "AtLeast";
  }
  return "?";
}

std::string cmp_text(const Comparison& c) {
  // A range prints both bounds; the other operators take their single bound from `lower`, as in
  // "Greater 100".
  if (c.op == CompareOp::InRange) return fmt::format("InRange {} {}", c.lower, c.upper);
  return fmt::format("{} {}", op_name(c.op), c.lower);
}

std::string flags_text(const NodeFlags& f) {
  std::string s;
  auto add = [&s](bool on, const char* name) {
    if (!on) return;
    // The first flag that is set opens the brace and later ones add a comma: case and path give
    // "{case,path}", and no flags give an empty text.
    s += s.empty() ? "{" : ",";
    s += name;
  };
  add(f.case_sensitive, "case");
  add(f.whole_word, "ww");
  add(f.path, "path");
  add(f.files_only, "files");
  add(f.folders_only, "folders");
  add(f.folded, "folded");
  if (!s.empty()) s += "}";
  return s;
}

// Declared early because describe_list and Describe call it for child nodes while it in turn
// visits with Describe.
void describe_into(const QueryNode& node, std::string& out);

void describe_list(const char* name, const std::vector<QueryNode>& children, std::string& out) {
  out += name;
  out += '(';
  for (size_t i = 0; i < children.size(); ++i) {
    if (i) out += ", ";
    describe_into(children[i], out);
  }
  out += ')';
}

// One overload per alternative and no catch-all, so a new node type does not compile until it is
// given a text here.
struct Describe {
  std::string& out;
  void operator()(const EmptyTextTerm&) { out += "EmptyText"; }
  void operator()(const SubstringTerm& t) { out += fmt::format("Substring({})", t.text); }
  void operator()(const WildcardTerm& t) {
    std::string p;
    for (char32_t c : t.pattern) append_utf8(p, c);
    out += fmt::format("Wildcard({})", p);
  }
  void operator()(const RegexTerm& t) { out += fmt::format("Regex({})", t.re ? t.re->pattern() : ""); }
  void operator()(const ExtensionSetTerm& t) { out += fmt::format("ExtensionSet({})", fmt::join(t.extensions, ";")); }
  void operator()(const SizeTerm& t) { out += fmt::format("Size({})", cmp_text(t.cmp)); }
  void operator()(const DateModifiedTerm& t) { out += fmt::format("DateModified({})", cmp_text(t.cmp)); }
  void operator()(const ParentTerm& t) { out += fmt::format("Parent({})", t.path); }
  void operator()(const StartsWithTerm& t) { out += fmt::format("StartsWith({})", t.text); }
  void operator()(const EndsWithTerm& t) { out += fmt::format("EndsWith({})", t.text); }
  void operator()(const NameLengthTerm& t) { out += fmt::format("NameLength({})", cmp_text(t.cmp)); }
  void operator()(const ContentTerm& t) {
    out += fmt::format("Content({} {})", t.generation, t.pattern ? t.pattern->pattern() : "");
  }
  void operator()(const InvalidTerm&) { out += "Invalid"; }
  void operator()(const EmptyQueryNode&) { out += "EmptyQuery"; }
  void operator()(const AndNode& n) { describe_list("And", n.children, out); }
  void operator()(const OrNode& n) { describe_list("Or", n.children, out); }
  void operator()(const NotNode& n) {
    out += "Not(";
    if (n.child) describe_into(*n.child, out);
    out += ')';
  }
};

void describe_into(const QueryNode& node, std::string& out) {
  std::visit(Describe{out}, node.value);
  // Structure nodes have no flags, so nothing follows their closing parenthesis.
  if (const NodeFlags* f = node.flags()) out += flags_text(*f);
}

}  // namespace

std::string describe_query(const QueryNode& node) {
  std::string out;
  describe_into(node, out);
  return out;
}

}  // namespace nv
