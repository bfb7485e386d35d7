#include "ui/text/bidi_paragraph.h"

#include <fribidi.h>

#include <cassert>

#include "core/base/unicode.h"
#include "kit/text/bidi_chars.h"
#include "kit/text/shaping.h"

namespace nv {

std::vector<LineChar> decode_line(std::string_view line, size_t offset) {
  std::vector<LineChar> chars;
  chars.reserve(line.size());
  for (size_t pos = 0; pos < line.size();) {
    size_t start = pos;
    char32_t cp = decode_utf8(line, pos);
    chars.push_back(LineChar{cp, offset + start, pos - start});
  }
  return chars;
}

bool line_is_rtl(const std::vector<LineChar>& chars, bool prefer_rtl) {
  for (const LineChar& c : chars) {
    BidiClass k = bidi_class(c.cp);
    if (k == BidiClass::R || k == BidiClass::AL) return true;
    if (k == BidiClass::L) break;
  }
  if (!prefer_rtl) return false;
  for (const LineChar& c : chars)
    if (is_strong_rtl(c.cp)) return true;
  return false;
}

namespace {

bool is_ascii_digit(char32_t cp) { return cp >= U'0' && cp <= U'9'; }

bool is_ascii_alnum(char32_t cp) {
  return is_ascii_digit(cp) || (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z');
}

}  // namespace

size_t leading_number_length(const std::vector<LineChar>& chars) {
  if (chars.empty() || !(is_ascii_digit(chars[0].cp) || chars[0].cp == 0x00A9)) return 0;
  size_t n = 0;
  while (n < chars.size() && !is_strong_rtl(chars[n].cp)) ++n;
  while (n > 0 && !is_ascii_alnum(chars[n - 1].cp)) --n;
  return n;
}

bool may_raise_level(char32_t cp) {
  if (cp < 0x0590) return false;  // Latin, Greek, Cyrillic, ... : no such character
  switch (bidi_class(cp)) {
    case BidiClass::R:
    case BidiClass::AL:
    case BidiClass::AN:
    case BidiClass::LRE:
    case BidiClass::LRO:
    case BidiClass::RLE:
    case BidiClass::RLO:
    case BidiClass::PDF:
    case BidiClass::LRI:
    case BidiClass::RLI:
    case BidiClass::FSI:
    case BidiClass::PDI:
      return true;
    default:
      return false;
  }
}

BidiParagraph::BidiParagraph(std::vector<LineChar> chars, bool prefer_rtl, FormattingPolicy policy)
    : chars_(std::move(chars)) {
  rtl_ = line_is_rtl(chars_, prefer_rtl);
  isolated_ = leading_number_length(chars_);

  // Most texts are left to right without anything that could raise a level:
  // every level is 0 and nothing is shaped, so the algorithm can be skipped.
  if (!rtl_) {
    bool simple = true;
    for (const LineChar& c : chars_) {
      if (may_raise_level(c.cp)) {
        simple = false;
        break;
      }
    }
    if (simple) {
      isolated_ = 0;
      algo_types_.clear();
      algo_levels_.assign(chars_.size(), 0);
      shaped_.resize(chars_.size());
      for (size_t i = 0; i < chars_.size(); ++i) shaped_[i] = chars_[i].cp;
      return;
    }
  }

  // The text given to the algorithm: the line, with the leading number
  // between LRI and PDI when there is one.
  std::vector<FriBidiChar> algo;
  algo.reserve(chars_.size() + 2);
  for (size_t i = 0; i < chars_.size(); ++i) {
    if (isolated_ > 0 && i == 0) algo.push_back(0x2066);
    if (isolated_ > 0 && i == isolated_) algo.push_back(0x2069);
    algo.push_back(static_cast<FriBidiChar>(chars_[i].cp));
  }
  if (isolated_ > 0 && isolated_ == chars_.size()) algo.push_back(0x2069);
  const auto n = static_cast<FriBidiStrIndex>(algo.size());

  std::vector<FriBidiCharType> types(n);
  fribidi_get_bidi_types(algo.data(), n, types.data());
  for (size_t i = 0; i < chars_.size(); ++i)
    if (formatting_is_neutral(chars_[i].cp, policy)) types[algo_index(i)] = FRIBIDI_TYPE_ON;
  std::vector<FriBidiBracketType> brackets(n);
  fribidi_get_bracket_types(algo.data(), n, types.data(), brackets.data());

  std::vector<FriBidiLevel> levels(n, 0);
  FriBidiParType dir = rtl_ ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  if (n > 0 && fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &dir,
                                                    levels.data()) == 0) {
    // Only an allocation failure gets here; show the line in its base direction.
    levels.assign(n, rtl_ ? 1 : 0);
  }
  algo_types_.assign(types.begin(), types.end());
  algo_levels_.assign(levels.begin(), levels.end());

  std::u32string line(algo.begin(), algo.end());
  std::u32string shaped = shape_arabic(line, algo_levels_);
  shaped_.resize(chars_.size());
  for (size_t i = 0; i < chars_.size(); ++i) shaped_[i] = shaped[algo_index(i)];
}

namespace {
thread_local size_t row_level_work = 0;
}  // namespace

size_t bidi_row_level_work() { return row_level_work; }

std::vector<uint8_t> BidiParagraph::row_levels(size_t first, size_t last) const {
  assert(first < last && last <= chars_.size());
  if (algo_types_.empty()) return std::vector<uint8_t>(last - first, 0);  // the simple case
  // Only the row's own stretch is copied: the line rules look at nothing
  // outside it, and copying the whole paragraph for every row made wrapping a
  // long text quadratic.
  size_t off = algo_index(first);
  size_t end = algo_index(last - 1) + 1;
  std::vector<FriBidiCharType> types(algo_types_.begin() + off, algo_types_.begin() + end);
  std::vector<FriBidiLevel> levels(algo_levels_.begin() + off, algo_levels_.begin() + end);
  row_level_work += end - off;
  FriBidiParType dir = rtl_ ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  // Only the line rules are wanted here: no visual string, no map.
  [[maybe_unused]] FriBidiLevel max = fribidi_reorder_line(0, types.data(), static_cast<FriBidiStrIndex>(end - off),
                             0, dir, levels.data(), nullptr, nullptr);
  std::vector<uint8_t> out(last - first);
  for (size_t i = first; i < last; ++i) out[i - first] = static_cast<uint8_t>(levels[algo_index(i) - off]);
  return out;
}

}  // namespace nv
