/*
 * Splits a text at line feeds and turns each line into one or more rows of glyph pieces placed
 * left to right. Without a wrap width, a line whose characters cannot raise a level takes a short
 * path and becomes a single piece. Other lines are resolved as one paragraph, cut into runs and
 * measured; the runs are then grouped into rows, and each row is ordered visually on its own.
 * Levels and letter shapes come from the whole line before wrapping, so a row break does not
 * change them for a letter.
 */
#include "ui/text/bidi_layout.h"

#include <algorithm>
#include <cmath>

#include "kit/text/bidi_chars.h"
#include "ui/text/bidi_paragraph.h"
#include "ui/text/bidi_runs.h"
#include "ui/text/bidi_wrap.h"

namespace nv {
namespace {

// Three parallel arrays with one entry per run. An index into one is used in the others, so code
// that adds a run must push to all three, as `add` does.
struct LineRuns {
  std::vector<BidiRun> runs;
  std::vector<std::vector<LayoutPiece>> pieces;  // of each run
  std::vector<WrapRun> wrap;                     // of each run

  void add(const BidiParagraph& para, const GlyphMetrics& metrics, const BidiRun& run, bool break_before) {
    runs.push_back(run);
    pieces.push_back(run_pieces(para, run, metrics));
    float width = 0;
    for (const LayoutPiece& p : pieces.back()) width += p.piece.width;
    // A space allows a break only when its direction matches the line's. In a left-to-right line
    // the space between two Arabic words has level 1, and 1 != 0 means no break there.
    bool breaks = run.whitespace && (run.level & 1) == para.base_level();
    wrap.push_back(WrapRun{width, run.whitespace, breaks, break_before});
  }
};

// The runs of a word wider than `wrap_width` cut into one run per letter
// (with the marks on it), each a place where a row may begin.
LineRuns cut_wide_words(const BidiParagraph& para, const GlyphMetrics& metrics, LineRuns in, float wrap_width) {
  const auto& chars = para.chars();
  const size_t n = in.runs.size();
  LineRuns out;
  for (size_t pos = 0; pos < n;) {
    if (in.wrap[pos].break_space) {
      out.runs.push_back(in.runs[pos]);
      out.pieces.push_back(std::move(in.pieces[pos]));
      out.wrap.push_back(in.wrap[pos]);
      ++pos;
      continue;
    }
    size_t end = pos;
    float width = 0;
    // A word is everything up to the next breaking space and may span several runs, so their
    // widths are summed: at a wrap width of 100, runs of 60 and 70 make 130, and both are cut
    // although each would fit.
    for (; end < n && !in.wrap[end].break_space; ++end) width += in.wrap[end].width;
    for (size_t r = pos; r < end; ++r) {
      const BidiRun& run = in.runs[r];
      if (width <= wrap_width || run.control || run.whitespace) {
        out.runs.push_back(run);
        out.pieces.push_back(std::move(in.pieces[r]));
        out.wrap.push_back(in.wrap[r]);
        // A control, or a space that does not break, stays whole inside a wide word, but a row may
        // still begin at it. In a word that fits, the flag is false.
        out.wrap.back().break_before = width > wrap_width;
        continue;
      }
      for (size_t i = run.first; i < run.last;) {
        size_t j = i + 1;
        while (j < run.last && bidi_class(chars[j].cp) == BidiClass::NSM) ++j;
        // The letter keeps its run's level, and `add` takes shaped forms from the whole line, so a
        // cut between joined Arabic letters leaves their forms as they were. Only the widths are
        // measured again.
        BidiRun letter{i, j, chars[i].byte, chars[j - 1].byte + chars[j - 1].len, run.level, false, false};
        out.add(para, metrics, letter, true);
        i = j;
      }
    }
    pos = end;
  }
  return out;
}

// Lays out one line (no line feed inside) starting at byte `offset` of the text.
void layout_line(const GlyphMetrics& metrics, std::string_view line, size_t offset, bool prefer_rtl,
                 float wrap_width, FormattingPolicy policy, WordBreak breaks, float space_height,
                 bool newline_follows, std::vector<BidiRow>& out) {
  std::vector<LineChar> chars = decode_line(line, offset);

  // Plain left-to-right text on one row: every level is 0 and the runs would
  // be placed in reading order, so one piece shows the same.
  if (std::isinf(wrap_width)) {
    bool simple = true;
    for (const LineChar& c : chars) simple = simple && !may_raise_level(c.cp);
    if (simple) {
      std::vector<GlyphSource> sources;
      sources.reserve(chars.size());
      for (const LineChar& c : chars)
        sources.push_back({is_bidi_control(c.cp) ? char32_t{0} : c.cp, c.byte});
      BidiRow row;
      row.start = offset;
      row.end = offset + line.size();
      if (!chars.empty()) {
        GlyphPiece piece = place_glyphs_ltr(metrics, sources);
        row.width = piece.width;
        row.pieces.push_back(PlacedPiece{std::move(piece), row.start, row.end, 0.0f});
      }
      row.height = std::max(space_height, metrics.line_height()) + 2.0f;
      row.ends_with_newline = newline_follows;
      out.push_back(std::move(row));
      return;
    }
  }

  BidiParagraph para(std::move(chars), prefer_rtl, policy);
  LineRuns line_runs;
  const std::vector<BidiRun> split = split_runs(para);
  line_runs.runs.reserve(split.size());
  line_runs.pieces.reserve(split.size());
  line_runs.wrap.reserve(split.size());
  for (const BidiRun& run : split) line_runs.add(para, metrics, run, false);
  if (breaks == WordBreak::kInsideLongWords && std::isfinite(wrap_width))
    line_runs = cut_wide_words(para, metrics, std::move(line_runs), wrap_width);
  const std::vector<BidiRun>& runs = line_runs.runs;
  std::vector<std::vector<LayoutPiece>>& pieces = line_runs.pieces;

  auto ranges = wrap_runs(line_runs.wrap, wrap_width);
  for (size_t k = 0; k < ranges.size(); ++k) {
    auto [first, last] = ranges[k];
    BidiRow row;
    // A range without runs, as for an empty line, keeps this empty span at the line's first byte
    // and still gets the height of a space plus 2.
    row.start = row.end = offset;
    float tallest = space_height;
    if (first < last) {
      row.start = runs[first].start;
      row.end = runs[last - 1].end;
      // The line rules depend on where the row ends: a space that closes the row falls back to the
      // base level, so levels are asked for per row. The result counts from the row's first
      // character, hence the subtraction below. One level per run is enough because each space is
      // a run of its own.
      std::vector<uint8_t> char_levels = para.row_levels(runs[first].first, runs[last - 1].last);
      std::vector<uint8_t> run_levels;
      for (size_t r = first; r < last; ++r)
        run_levels.push_back(char_levels[runs[r].first - runs[first].first]);
      float x = 0;
      for (size_t v : visual_order(run_levels)) {
        for (LayoutPiece& p : pieces[first + v]) {
          tallest = std::max(tallest, p.piece.height);
          float w = p.piece.width;
          row.pieces.push_back(PlacedPiece{std::move(p.piece), p.start, p.end, x});
          x += w;
        }
      }
      row.width = x;
    }
    row.height = tallest + 2.0f;
    // Of a line wrapped into three rows, just the third can carry the flag.
    row.ends_with_newline = newline_follows && k + 1 == ranges.size();
    row.right_to_left = para.right_to_left();
    out.push_back(std::move(row));
  }
}

}  // namespace

// Each pass lays out one line and steps over its line feed. For "a\n" the first line is "a" at
// offset 0 and the second is empty at offset 2, which still makes a row; an empty text gives one
// row in the same way. Offsets passed on count from the start of the whole text.
BidiLayout layout_ui_text(const GlyphMetrics& metrics, std::string_view text, bool prefer_rtl,
                          float wrap_width, FormattingPolicy policy, WordBreak breaks) {
  BidiLayout layout;
  layout.text = std::string(text);
  float space_height = metrics.line_height();  // the height of a laid-out space
  size_t offset = 0;
  while (true) {
    size_t nl = text.find('\n', offset);
    std::string_view line = text.substr(offset, nl == std::string_view::npos ? std::string_view::npos : nl - offset);
    layout_line(metrics, line, offset, prefer_rtl, wrap_width, policy, breaks, space_height,
                nl != std::string_view::npos, layout.rows);
    if (nl == std::string_view::npos) break;
    offset = nl + 1;
  }
  for (const BidiRow& row : layout.rows) {
    layout.width = std::max(layout.width, row.width);
    layout.height += row.height;
  }
  return layout;
}

}  // namespace nv
