#include "core/query/query_folding.h"

#include <vector>

namespace nv {

char32_t fold_arabic_char(char32_t c) {
  switch (c) {
    case 0x0622:
    case 0x0623:
    case 0x0625:
    case 0x0671: return 0x0627;
    case 0x0629: return 0x0647;
    case 0x0649: return 0x064A;
    default: return c;
  }
}

bool is_arabic_fold_target(char32_t c) { return c == 0x0627 || c == 0x0647 || c == 0x064A; }

namespace {

// The UTF-8 bytes of the folded letter for the two bytes lead, second, or 0 when
// they are not one of the six letters. Lead bytes never occur as continuation
// bytes, so a byte-wise scan cannot start inside another character.
unsigned folded_pair(unsigned char lead, unsigned char second) {
  switch ((unsigned{lead} << 8) | second) {
    case 0xD8A2:  // U+0622
    case 0xD8A3:  // U+0623
    case 0xD8A5:  // U+0625
    case 0xD9B1:  // U+0671
      return 0xD8A7;  // U+0627
    case 0xD8A9:  // U+0629
      return 0xD987;  // U+0647
    case 0xD989:  // U+0649
      return 0xD98A;  // U+064A
    default:
      return 0;
  }
}

unsigned folded_pair_at(std::string_view text, size_t i) {
  auto lead = static_cast<unsigned char>(text[i]);
  if (lead != 0xD8 && lead != 0xD9) return 0;
  return folded_pair(lead, static_cast<unsigned char>(text[i + 1]));
}

// Where the first foldable letter starts, or npos.
size_t first_foldable(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (folded_pair_at(text, i) != 0) return i;
  return std::string_view::npos;
}

}  // namespace

std::string_view fold_arabic_letters(std::string_view text, std::string& storage) {
  size_t first = first_foldable(text);
  if (first == std::string_view::npos) return text;
  storage.assign(text);
  for (size_t i = first; i + 1 < storage.size(); ++i) {
    unsigned to = folded_pair_at(storage, i);
    if (to == 0) continue;
    storage[i] = static_cast<char>(to >> 8);
    storage[i + 1] = static_cast<char>(to & 0xFF);
    ++i;
  }
  return storage;
}

namespace {

void fold_text(std::string& text) {
  std::string storage;
  std::string_view folded = fold_arabic_letters(text, storage);
  if (folded.data() != text.data()) text = std::move(storage);
}

void fold_term(QueryNode& node) {
  bool folded = true;
  if (auto* s = std::get_if<SubstringTerm>(&node.value)) {
    fold_text(s->text);
  } else if (auto* p = std::get_if<ParentTerm>(&node.value)) {
    fold_text(p->path);
  } else if (auto* b = std::get_if<StartsWithTerm>(&node.value)) {
    fold_text(b->text);
  } else if (auto* e = std::get_if<EndsWithTerm>(&node.value)) {
    fold_text(e->text);
  } else if (auto* w = std::get_if<WildcardTerm>(&node.value)) {
    for (char32_t& c : w->pattern) c = fold_arabic_char(c);
  } else {
    folded = false;
  }
  if (folded) node.flags()->folded = 1;
}

}  // namespace

void fold_query_terms(QueryNode& root) {
  std::vector<QueryNode*> pending{&root};
  while (!pending.empty()) {
    QueryNode* n = pending.back();
    pending.pop_back();
    if (auto* a = std::get_if<AndNode>(&n->value)) {
      for (QueryNode& c : a->children) pending.push_back(&c);
    } else if (auto* o = std::get_if<OrNode>(&n->value)) {
      for (QueryNode& c : o->children) pending.push_back(&c);
    } else if (auto* x = std::get_if<NotNode>(&n->value)) {
      if (x->child) pending.push_back(x->child.get());
    } else {
      fold_term(*n);
    }
  }
}

}  // namespace nv
