#include "core/query/name_requirements.h"

#include <algorithm>
#include <string>
#include <variant>

#include "core/base/unicode.h"
#include "core/query/query_folding.h"

namespace nv {
namespace {

char32_t decode_at(std::string_view text, std::size_t pos) { return decode_utf8(text, pos); }

using Requirements = std::vector<NameRequirement>;

// The trigrams a plain substring term needs in the lower-cased name, or
// nothing. Lower-casing maps each character on its own, so a case-sensitive
// word found in a name is, lower-cased, found in the name's lower-cased form.
// With Arabic letter folding, a name matches when its folded form holds the
// (folded) word; folding only ever produces alef, heh and yeh, so the pieces
// of the word between those letters stand in the name as they are.
std::vector<std::uint16_t> term_bits(const SubstringTerm& t) {
  if (t.flags.path) return {};
  const std::string word = t.flags.case_sensitive ? to_lower(t.text) : t.text;
  if (!t.flags.folded) return trigram_bits(word);
  std::vector<std::uint16_t> bits;
  std::size_t piece = 0;
  for (std::size_t pos = 0; pos <= word.size();) {
    std::size_t next = pos;
    const bool end = pos == word.size();
    if (!end) decode_utf8(word, next);
    if (end || is_arabic_fold_target(decode_at(word, pos))) {
      auto more = trigram_bits(std::string_view(word).substr(piece, pos - piece));
      bits.insert(bits.end(), more.begin(), more.end());
      if (end) break;
      piece = next;
    }
    pos = next;
  }
  std::sort(bits.begin(), bits.end());
  bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
  return bits;
}

// One requirement of all the trigrams of a term's words; none when they have
// no trigram.
Requirements all_bits_of(std::vector<std::uint16_t> bits) {
  if (bits.empty()) return {};
  std::sort(bits.begin(), bits.end());
  bits.erase(std::unique(bits.begin(), bits.end()), bits.end());
  NameRequirement r;
  r.any_of.push_back(std::move(bits));
  return {std::move(r)};
}

// A wildcard matches only names that hold each of its literal runs (the
// stretches between "*" and "?"): in well-formed UTF-8 a run of characters
// stands in the name as its bytes, so each run needs what a word needs.
Requirements wildcard_requirements(const WildcardTerm& t) {
  std::vector<std::uint16_t> bits;
  std::string run;
  auto end_run = [&] {
    auto more = term_bits(SubstringTerm{t.flags, run});
    bits.insert(bits.end(), more.begin(), more.end());
    run.clear();
  };
  for (char32_t c : t.pattern) {
    if (c == U'*' || c == U'?')
      end_run();
    else
      append_utf8(run, c);
  }
  end_run();
  return all_bits_of(std::move(bits));
}

Requirements collect(const QueryNode& node);

Requirements collect_or(const OrNode& n) {
  NameRequirement group;
  for (const QueryNode& child : n.children) {
    Requirements r = collect(child);
    if (r.empty()) return {};  // a branch that needs nothing lets every name through
    // The branch's most selective requirement stands for it.
    std::size_t best = 0;
    for (std::size_t i = 1; i < r.size(); ++i)
      if (r[i].any_of.size() < r[best].any_of.size()) best = i;
    for (auto& alt : r[best].any_of) group.any_of.push_back(std::move(alt));
    if (group.any_of.size() > kMaxRequirementAlternatives) return {};
  }
  if (group.any_of.empty()) return {};
  return {std::move(group)};
}

Requirements collect(const QueryNode& node) {
  if (const auto* t = std::get_if<SubstringTerm>(&node.value)) return all_bits_of(term_bits(*t));
  if (const auto* t = std::get_if<StartsWithTerm>(&node.value))
    return all_bits_of(term_bits(SubstringTerm{t->flags, t->text}));
  if (const auto* t = std::get_if<EndsWithTerm>(&node.value))
    return all_bits_of(term_bits(SubstringTerm{t->flags, t->text}));
  if (const auto* t = std::get_if<WildcardTerm>(&node.value)) return wildcard_requirements(*t);
  if (const auto* a = std::get_if<AndNode>(&node.value)) {
    Requirements out;
    for (const QueryNode& child : a->children)
      for (NameRequirement& r : collect(child)) out.push_back(std::move(r));
    return out;
  }
  if (const auto* o = std::get_if<OrNode>(&node.value)) return collect_or(*o);
  return {};
}

}  // namespace

NameRequirements name_requirements_of(const QueryNode& query) { return NameRequirements{collect(query)}; }

bool block_may_match(const NameFilter& filter, std::size_t b, const NameRequirements& req) {
  for (const NameRequirement& r : req.all_of) {
    bool any = false;
    for (const auto& bits : r.any_of) {
      if (filter.block_has_all(b, bits)) {
        any = true;
        break;
      }
    }
    if (!any) return false;
  }
  return true;
}

bool filter_worth_testing(const NameFilter& filter, const NameRequirements& req) {
  if (req.empty()) return false;
  const std::size_t blocks = filter.block_count();
  // At most 256 blocks, evenly spread; a test costs a few bit reads, a block
  // read 256 records and names.
  const std::size_t step = std::max<std::size_t>(1, blocks / 256);
  std::size_t sampled = 0, may = 0;
  for (std::size_t b = step / 2; b < blocks; b += step) {
    ++sampled;
    if (block_may_match(filter, b, req)) ++may;
  }
  // A query that passes over fewer than a quarter of the blocks gains less
  // from it than the stretches it cuts the walk into cost.
  return may * 4 < sampled * 3;
}

}  // namespace nv
