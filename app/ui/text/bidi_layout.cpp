#include "ui/text/bidi_layout.h"

#include <algorithm>
#include <cmath>

#include "kit/text/bidi_chars.h"
#include "ui/text/bidi_paragraph.h"
#include "ui/text/bidi_runs.h"
#include "ui/text/bidi_wrap.h"

namespace nv {
namespace {

// Lays out one line (no line feed inside) starting at byte `offset` of the text.
void layout_line(const GlyphMetrics& metrics, std::string_view line, size_t offset, bool prefer_rtl,
                 float wrap_width, FormattingPolicy policy, float space_height, bool newline_follows,
                 std::vector<BidiRow>& out) {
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
  std::vector<BidiRun> runs = split_runs(para);
  std::vector<std::vector<LayoutPiece>> pieces(runs.size());
  std::vector<WrapRun> wrap(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    pieces[r] = run_pieces(para, runs[r], metrics);
    float width = 0;
    for (const LayoutPiece& p : pieces[r]) width += p.piece.width;
    bool breaks = runs[r].whitespace && (runs[r].level & 1) == para.base_level();
    wrap[r] = WrapRun{width, runs[r].whitespace, breaks};
  }

  auto ranges = wrap_runs(wrap, wrap_width);
  for (size_t k = 0; k < ranges.size(); ++k) {
    auto [first, last] = ranges[k];
    BidiRow row;
    row.start = row.end = offset;
    float tallest = space_height;
    if (first < last) {
      row.start = runs[first].start;
      row.end = runs[last - 1].end;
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
    row.ends_with_newline = newline_follows && k + 1 == ranges.size();
    row.right_to_left = para.right_to_left();
    out.push_back(std::move(row));
  }
}

}  // namespace

BidiLayout layout_ui_text(const GlyphMetrics& metrics, std::string_view text, bool prefer_rtl,
                          float wrap_width, FormattingPolicy policy) {
  BidiLayout layout;
  layout.text = std::string(text);
  float space_height = metrics.line_height();  // the height of a laid-out space
  size_t offset = 0;
  while (true) {
    size_t nl = text.find('\n', offset);
    std::string_view line = text.substr(offset, nl == std::string_view::npos ? std::string_view::npos : nl - offset);
    layout_line(metrics, line, offset, prefer_rtl, wrap_width, policy, space_height,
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
