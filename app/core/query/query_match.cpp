#include "core/query/query_match.h"

#include <re2/re2.h>

#include <algorithm>

#include "core/base/text.h"
#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/index_store.h"
#include "core/query/query_content.h"
#include "core/query/query_folding.h"
#include "core/query/query_text_match.h"

namespace nv {

std::int64_t count_scalar_values(std::string_view text) {
  std::int64_t n = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    decode_utf8(text, pos);
    ++n;
  }
  return n;
}

namespace {

// The text a textual term reads: a name borrowed from the pools, or a path built
// for this call; folded when the term is.
class EntryText {
 public:
  std::string_view name_or_path(const IndexStore& s, EntryId id, const NodeFlags& f) {
    if (f.path) {
      owned_ = f.case_sensitive ? entry_path(s, id) : entry_lower_path(s, id);
      return folded(owned_, f);
    }
    return folded(f.case_sensitive ? entry_name(s, id) : entry_lower_name(s, id), f);
  }

  std::string_view parent_path(const IndexStore& s, EntryId id, const NodeFlags& f) {
    owned_ = entry_lower_parent_path(s, id);
    return folded(owned_, f);
  }

 private:
  std::string_view folded(std::string_view text, const NodeFlags& f) {
    return f.folded ? fold_arabic_letters(text, fold_storage_) : text;
  }

  std::string owned_;
  std::string fold_storage_;
};

// The flags a wildcard term is matched with: folding turns letter variants
// into alef, heh and yeh only, one character for one, so a (folded) pattern
// holding none of these three matches a folded name exactly where it matches
// the name itself, and the name need not be folded.
NodeFlags wildcard_flags(const WildcardTerm& t) {
  NodeFlags f = t.flags;
  if (f.folded && std::none_of(t.pattern.begin(), t.pattern.end(), is_arabic_fold_target)) f.folded = 0;
  return f;
}

struct TermMatcher {
  const IndexStore& s;
  EntryId id;
  const EntryRecord& record;

  bool folder() const { return record.is_folder != 0; }

  bool operator()(const EmptyTextTerm&) const { return true; }
  bool operator()(const SubstringTerm& t) const {
    EntryText et;
    std::string_view text = et.name_or_path(s, id, t.flags);
    return t.flags.whole_word ? whole_word_find(text, t.text) : contains_bytes(text, t.text);
  }
  bool operator()(const WildcardTerm& t) const {
    EntryText et;
    return wildcard_match(t.pattern, et.name_or_path(s, id, wildcard_flags(t)));
  }
  bool operator()(const RegexTerm& t) const {
    // As stored: case-insensitivity lives in the expression.
    std::string path;
    std::string_view text;
    if (t.flags.path) {
      path = entry_path(s, id);
      text = path;
    } else {
      text = entry_name(s, id);
    }
    return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *t.re);
  }
  bool operator()(const ExtensionSetTerm& t) const {
    if (folder()) return false;
    std::string_view ext = entry_extension(s, id);
    if (ext.empty()) return false;
    return std::find(t.extensions.begin(), t.extensions.end(), ext) != t.extensions.end();
  }
  bool operator()(const SizeTerm& t) const {
    if (folder()) return false;
    std::uint64_t size = record.size;
    return t.cmp.test(static_cast<std::int64_t>(size));
  }
  bool operator()(const DateModifiedTerm& t) const {
    std::int64_t mtime = record.mtime;
    if (mtime == kMissingTime) return false;
    return t.cmp.test(mtime);
  }
  bool operator()(const ParentTerm& t) const {
    EntryText et;
    return et.parent_path(s, id, t.flags) == t.path;
  }
  bool operator()(const StartsWithTerm& t) const {
    EntryText et;
    return et.name_or_path(s, id, t.flags).starts_with(t.text);
  }
  bool operator()(const EndsWithTerm& t) const {
    EntryText et;
    return et.name_or_path(s, id, t.flags).ends_with(t.text);
  }
  bool operator()(const NameLengthTerm& t) const {
    if (t.flags.path) return t.cmp.test(count_scalar_values(entry_path(s, id)));
    return t.cmp.test(count_scalar_values(entry_name(s, id)));
  }
  bool operator()(const ContentTerm& t) const { return match_content_term(t, s, id); }
  bool operator()(const InvalidTerm&) const { return false; }
  bool operator()(const EmptyQueryNode&) const { return true; }
  // The structure kinds are handled by match_query_node before it gets here.
  bool operator()(const AndNode&) const { return false; }
  bool operator()(const OrNode&) const { return false; }
  bool operator()(const NotNode&) const { return false; }
};

bool match_term(const QueryNode& n, const IndexStore& s, EntryId id) {
  const EntryRecord& record = s.record(id);
  const NodeFlags& f = *n.flags();
  bool folder = record.is_folder != 0;
  if (f.files_only && folder) return false;
  if (f.folders_only && !folder) return false;
  return std::visit(TermMatcher{s, id, record}, n.value);
}

}  // namespace

bool match_query_node(const QueryNode& root, const IndexStore& s, EntryId id) {
  const QueryNode* n = &root;
  bool invert = false;
  while (const auto* x = std::get_if<NotNode>(&n->value)) {
    invert = !invert;
    n = x->child.get();
  }
  bool result;
  switch (n->kind()) {
    case QueryNodeKind::EmptyQuery:
      result = true;
      break;
    case QueryNodeKind::And: {
      const auto& children = std::get<AndNode>(n->value).children;
      result = std::all_of(children.begin(), children.end(),
                           [&](const QueryNode& c) { return match_query_node(c, s, id); });
      break;
    }
    case QueryNodeKind::Or: {
      const auto& children = std::get<OrNode>(n->value).children;
      result = std::any_of(children.begin(), children.end(),
                           [&](const QueryNode& c) { return match_query_node(c, s, id); });
      break;
    }
    default:
      result = match_term(*n, s, id);
      break;
  }
  return result != invert;
}

}  // namespace nv
