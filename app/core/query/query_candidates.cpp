#include "core/query/query_candidates.h"

#include <span>

#include "core/base/unicode.h"
#include "core/index/index_store.h"
#include "core/index/name_order.h"
#include "core/query/query_folding.h"

namespace nv {

std::string candidate_prefix(const QueryNode& term) {
  const NodeFlags* f = term.flags();
  if (!f || f->path || f->case_sensitive) return {};
  std::u32string chars;
  if (const auto* w = std::get_if<WildcardTerm>(&term.value)) {
    chars = w->pattern.substr(0, w->pattern.find_first_of(U"*?"));
  } else if (const auto* b = std::get_if<StartsWithTerm>(&term.value)) {
    size_t pos = 0;
    while (pos < b->text.size()) chars.push_back(decode_utf8(b->text, pos));
  } else {
    return {};
  }
  // Names holding another letter fold onto these, so they need not share the prefix.
  if (f->folded)
    for (char32_t c : chars)
      if (is_arabic_fold_target(c)) return {};
  std::string prefix;
  for (char32_t c : chars) append_utf8(prefix, c);
  return prefix;
}

namespace {

std::optional<CandidateRange> prefix_range(const IndexStore& s, std::string_view prefix) {
  std::span<const EntryId> order = s.name_order();
  std::size_t start = find_name_in_sorted(order, s, prefix);
  if (start >= order.size()) return CandidateRange{order.size(), order.size()};
  auto begins = [&](std::size_t pos) { return s.lower_name(order[pos]).starts_with(prefix); };
  // The names that begin with the prefix form one run from `start`; bisect for its end.
  std::size_t e = 0;
  std::size_t w = order.size() - start;
  while (w > 1) {
    std::size_t half = w / 2;
    if (begins(start + e + half)) e += half;
    w -= half;
  }
  return CandidateRange{start, start + e + (begins(start + e) ? 1 : 0)};
}

std::size_t width(const CandidateRange& r) { return r.end > r.start ? r.end - r.start : 0; }

}  // namespace

std::optional<CandidateRange> pick_candidate_range(const QueryNode& node, const IndexStore& s) {
  switch (node.kind()) {
    case QueryNodeKind::And: {
      std::optional<CandidateRange> best;
      for (const QueryNode& child : std::get<AndNode>(node.value).children) {
        std::optional<CandidateRange> r = pick_candidate_range(child, s);
        if (r && (!best || width(*r) < width(*best))) best = r;
      }
      return best;
    }
    case QueryNodeKind::Or:
    case QueryNodeKind::Not:
    case QueryNodeKind::EmptyQuery:
      return std::nullopt;
    default: {
      std::string prefix = candidate_prefix(node);
      if (prefix.empty()) return std::nullopt;
      return prefix_range(s, prefix);
    }
  }
}

}  // namespace nv
