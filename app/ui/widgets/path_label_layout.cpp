/*
 * Cuts a path into names, extensions and separator runs, lays each part out on its own and sets
 * the results side by side from the left. The path is first split into segments, then each segment
 * into its parts; the row layout measures these one at a time and gathers their pieces into rows.
 * The one-row layout is the same code run without a wrap width, and the galley function chooses
 * between it and ordinary text layout.
 */
#include "ui/widgets/path_label_layout.h"

#include <algorithm>

#include "core/base/unicode.h"

namespace nv {

bool is_path_separator(char32_t cp) { return cp == U'/' || cp == U'\\' || cp == 0x203A; }

namespace {

// Splits one segment [start, end) whose separators begin at `seps` into parts.
void segment_parts(std::string_view path, size_t start, size_t seps, size_t end,
                   std::vector<PathPart>& out) {
  std::string_view name = path.substr(start, seps - start);
  size_t trimmed = name.size();
  // Trailing whitespace does not count as something after the dot.
  while (trimmed > 0) {
    size_t back = utf8_floor(name, trimmed - 1);
    size_t pos = back;
    if (!is_white_space(decode_utf8(name, pos))) break;
    trimmed = back;
  }
  size_t dot = name.rfind('.');
  size_t stem_end = name.size();
  // The test uses the trimmed length, but the extension keeps its trailing whitespace: "a.b " has
  // its dot at 1 and a trimmed length of 3, so it splits into "a" and ".b ", while "a. " stays
  // whole.
  if (dot != std::string_view::npos && dot > 0 && dot + 1 < trimmed) stem_end = dot;
  auto add = [&](size_t a, size_t b) {
    if (a < b) out.push_back(PathPart{a, b});
  };
  add(start, start + stem_end);
  add(start + stem_end, seps);
  add(seps, end);
}

}  // namespace

// The parts cover every byte of the path once and in order, which lets the row layout turn offsets
// within a part into path offsets by adding its start. "/usr//lib" gives "/", "usr", "//" and
// "lib"; the empty name before the first slash is dropped.
std::vector<PathPart> path_parts(std::string_view path) {
  std::vector<PathPart> parts;
  size_t start = 0;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t at = pos;
    if (!is_path_separator(decode_utf8(path, pos))) continue;
    size_t seps = at;
    // The segment takes the whole run of separators.
    while (pos < path.size()) {
      size_t next = pos;
      if (!is_path_separator(decode_utf8(path, next))) break;
      pos = next;
    }
    segment_parts(path, start, seps, pos, parts);
    start = pos;
  }
  if (start < path.size()) segment_parts(path, start, path.size(), path.size(), parts);
  return parts;
}

BidiLayout layout_path_rows(const GlyphMetrics& metrics, std::string_view path, float wrap_width) {
  BidiLayout layout;
  layout.text = std::string(path);
  const float least_height = metrics.line_height() + 2.0f;
  BidiRow row;
  row.height = least_height;
  float x = 0;
  auto close_row = [&](size_t next_start) {
    row.end = next_start;
    row.width = x;
    layout.rows.push_back(std::move(row));
    row = BidiRow{};
    row.start = next_start;
    row.height = least_height;
    x = 0;
  };
  for (const PathPart& part : path_parts(path)) {
    std::string_view text = path.substr(part.start, part.end - part.start);
    BidiLayout sub = layout_ui_text(metrics, text, /*prefer_rtl=*/false, kNoWrap, FormattingPolicy::kNameOrPath);
    // A part wider than a whole row is cut between its letters.
    if (sub.width > wrap_width) {
      sub = layout_ui_text(metrics, text, /*prefer_rtl=*/false, wrap_width, FormattingPolicy::kNameOrPath,
                           WordBreak::kInsideLongWords);
    }
    for (BidiRow& r : sub.rows) {
      // An empty row is never closed here, so a piece too wide for any row still lands on one.
      if (!row.pieces.empty() && x + r.width > wrap_width) close_row(part.start + r.start);
      for (PlacedPiece& p : r.pieces) {
        // The sub-layout counted bytes and x from its own start; both are shifted to the path and
        // the current row.
        for (PlacedGlyph& g : p.piece.glyphs) g.byte += part.start;
        p.start += part.start;
        p.end += part.start;
        p.x += x;
        row.pieces.push_back(std::move(p));
      }
      x += r.width;
      row.height = std::max(row.height, r.height);
    }
  }
  // Runs even for an empty path, so the layout has at least one row, of the least height.
  close_row(path.size());
  for (const BidiRow& r : layout.rows) {
    layout.width = std::max(layout.width, r.width);
    layout.height += r.height;
  }
  return layout;
}

BidiLayout layout_path_row(const GlyphMetrics& metrics, std::string_view path) {
  return layout_path_rows(metrics, path, kNoWrap);
}

TextGalley layout_path_text(const GlyphMetrics& metrics, std::string_view text, bool path,
                            FormattingPolicy policy) {
  if (path) return ui_text_galley(layout_path_row(metrics, text));
  return ui_text_galley(layout_ui_text(metrics, text, /*prefer_rtl=*/false, kNoWrap, policy));
}

}  // namespace nv
