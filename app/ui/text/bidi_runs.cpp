/*
 * Cuts a resolved line into runs, makes the glyph pieces of a run, and works out the left-to-right
 * order of runs. The three steps are separate because wrapping comes between them: pieces supply
 * the widths that decide the rows, and the order is computed per row from levels that may have
 * changed at its end.
 */
#include "ui/text/bidi_runs.h"

#include <algorithm>

#include "core/base/unicode.h"
#include "kit/text/bidi_chars.h"

namespace nv {

std::vector<BidiRun> split_runs(const BidiParagraph& para) {
  const auto& chars = para.chars();
  std::vector<BidiRun> runs;
  for (size_t i = 0; i < chars.size(); ++i) {
    const LineChar& c = chars[i];
    uint8_t level = para.level(i);
    bool space = is_white_space(c.cp);
    bool control = is_bidi_control(c.cp) || is_explicit_bidi_formatting(c.cp);
    bool fresh = runs.empty();
    if (!fresh) {
      const BidiRun& cur = runs.back();
      // Arabic and other right-to-left text are placed in different ways by `run_pieces`, so one
      // run must not mix them at an odd level. Looking at i - 1 is valid because a run already
      // exists, so i is at least 1.
      bool arabic_edge = (level & 1) && is_arabic_char(c.cp) != is_arabic_char(chars[i - 1].cp);
      fresh = level != cur.level || space || cur.whitespace || arabic_edge || control != cur.control;
    }
    if (fresh) {
      runs.push_back(BidiRun{i, i + 1, c.byte, c.byte + c.len, level, space, control});
    } else {
      runs.back().last = i + 1;
      runs.back().end = c.byte + c.len;
    }
  }
  return runs;
}

namespace {

bool is_ascii_digit(char32_t cp) { return cp >= U'0' && cp <= U'9'; }

}  // namespace

std::vector<LayoutPiece> run_pieces(const BidiParagraph& para, const BidiRun& run,
                                    const GlyphMetrics& metrics) {
  std::vector<LayoutPiece> pieces;
  // With no pieces the run has width 0 and adds no glyphs to its row.
  if (run.control) return pieces;
  const auto& chars = para.chars();
  bool has_arabic = false, digits_only = true;
  for (size_t i = run.first; i < run.last; ++i) {
    has_arabic = has_arabic || is_arabic_char(chars[i].cp);
    digits_only = digits_only && is_ascii_digit(chars[i].cp);
  }
  std::vector<GlyphSource> sources;
  sources.reserve(run.last - run.first);
  if (run.level & 1) {
    if (has_arabic) {
      for (size_t i = run.first; i < run.last; ++i)
        sources.push_back({mirror_bracket(para.shaped(i)), chars[i].byte});
      pieces.push_back({place_glyphs_rtl(metrics, sources), run.start, run.end});
    } else {
      // Characters 4, 5, 6 go in as 6, 5, 4, each with its own byte offset, so a glyph can still
      // be traced to its text. The index stays one past the character, which lets the unsigned
      // loop stop at 0 without wrapping round.
      for (size_t i = run.last; i > run.first; --i)
        sources.push_back({mirror_bracket(chars[i - 1].cp), chars[i - 1].byte});
      pieces.push_back({place_glyphs_ltr(metrics, sources), run.start, run.end});
    }
    return pieces;
  }
  if (has_arabic || digits_only) {
    for (size_t i = run.first; i < run.last; ++i) {
      GlyphSource one{chars[i].cp, chars[i].byte};
      // Each character gets its own byte range: "12" at bytes 5 to 7 becomes the pieces [5, 6) and
      // [6, 7).
      pieces.push_back({place_glyphs_ltr(metrics, std::span(&one, 1)), chars[i].byte,
                        chars[i].byte + chars[i].len});
    }
    return pieces;
  }
  for (size_t i = run.first; i < run.last; ++i) sources.push_back({chars[i].cp, chars[i].byte});
  pieces.push_back({place_glyphs_ltr(metrics, sources), run.start, run.end});
  return pieces;
}

// For levels 1, 2, 2, 1 the pass at 2 turns 0, 1, 2, 3 into 0, 2, 1, 3, and the pass at 1 reverses
// everything to 3, 1, 2, 0. Items 1 and 2 were reversed twice and so read left to right again.
std::vector<size_t> visual_order(std::span<const uint8_t> levels) {
  std::vector<size_t> order(levels.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (levels.empty()) return order;
  uint8_t highest = *std::max_element(levels.begin(), levels.end());
  uint8_t lowest_odd = 255;
  for (uint8_t l : levels)
    if ((l & 1) && l < lowest_odd) lowest_odd = l;
  // 255 means no odd level was found, so nothing is reversed and reading order stands.
  if (lowest_odd == 255) return order;
  // Levels travel with their items, so compare the level of the item now at
  // each position.
  for (int n = highest; n >= lowest_odd; --n) {
    for (size_t i = 0; i < order.size();) {
      if (levels[order[i]] < n) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < order.size() && levels[order[j]] >= n) ++j;
      std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return order;
}

}  // namespace nv
