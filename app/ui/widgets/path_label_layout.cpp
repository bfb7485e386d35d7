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
  if (dot != std::string_view::npos && dot > 0 && dot + 1 < trimmed) stem_end = dot;
  auto add = [&](size_t a, size_t b) {
    if (a < b) out.push_back(PathPart{a, b});
  };
  add(start, start + stem_end);
  add(start + stem_end, seps);
  add(seps, end);
}

}  // namespace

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

BidiLayout layout_path_row(const GlyphMetrics& metrics, std::string_view path) {
  BidiLayout layout;
  layout.text = std::string(path);
  BidiRow row;
  row.start = 0;
  row.end = path.size();
  row.height = metrics.line_height() + 2.0f;
  float x = 0;
  for (const PathPart& part : path_parts(path)) {
    BidiLayout sub = layout_ui_text(metrics, path.substr(part.start, part.end - part.start),
                                    /*prefer_rtl=*/false, kNoWrap, FormattingPolicy::kNameOrPath);
    for (BidiRow& r : sub.rows) {
      for (PlacedPiece& p : r.pieces) {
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
  row.width = x;
  layout.width = x;
  layout.height = row.height;
  layout.rows.push_back(std::move(row));
  return layout;
}

TextGalley layout_path_text(const GlyphMetrics& metrics, std::string_view text, bool path,
                            FormattingPolicy policy) {
  if (path) return ui_text_galley(layout_path_row(metrics, text));
  return ui_text_galley(layout_ui_text(metrics, text, /*prefer_rtl=*/false, kNoWrap, policy));
}

}  // namespace nv
