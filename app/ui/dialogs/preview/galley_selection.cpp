#include "ui/dialogs/preview/galley_selection.h"

#include <algorithm>
#include <cmath>

namespace nv {
namespace {

// A glyph that takes room, with the text range it stands for and whether it
// sits in a right-to-left run.
struct Cell {
  std::size_t byte = 0, next = 0;
  float left = 0, right = 0;
  bool rtl = false;
};

std::vector<Cell> row_cells(const GalleyRow& row) {
  std::vector<Cell> cells;
  const auto& g = row.glyphs;
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (g[i].advance <= 0) continue;
    const std::size_t next = i + 1 < g.size() ? g[i + 1].byte : row.end;
    cells.push_back(Cell{g[i].byte, next, g[i].x, g[i].x + g[i].advance, false});
  }
  // In text order, a right-to-left run places each glyph left of the one
  // before it.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const bool after_leftwards = i + 1 < cells.size() && cells[i + 1].right <= cells[i].left + 0.5f;
    const bool before_rightwards = i > 0 && cells[i - 1].left >= cells[i].right - 0.5f;
    cells[i].rtl = after_leftwards || before_rightwards;
  }
  return cells;
}

// The offset at the left or right edge of a cell.
std::size_t left_offset(const Cell& c) { return c.rtl ? c.next : c.byte; }
std::size_t right_offset(const Cell& c) { return c.rtl ? c.byte : c.next; }

// The first row whose bottom lies below `y` (the last row when none does).
std::size_t row_at(const TextGalley& galley, float y) {
  auto it = std::partition_point(galley.rows.begin(), galley.rows.end(),
                                 [y](const GalleyRow& r) { return r.y + r.height <= y; });
  if (it == galley.rows.end()) return galley.rows.size() - 1;
  return static_cast<std::size_t>(it - galley.rows.begin());
}

}  // namespace

std::size_t galley_offset_at(const TextGalley& galley, float x, float y) {
  if (galley.rows.empty()) return 0;
  const GalleyRow& row = galley.rows[row_at(galley, y)];
  const std::vector<Cell> cells = row_cells(row);
  if (cells.empty()) return row.start;
  const Cell* nearest = &cells.front();
  float best = INFINITY;
  for (const Cell& c : cells) {
    if (x >= c.left && x < c.right) {
      nearest = &c;
      break;
    }
    const float d = std::min(std::fabs(x - c.left), std::fabs(x - c.right));
    if (d < best) best = d, nearest = &c;
  }
  const bool left_half = x < (nearest->left + nearest->right) * 0.5f;
  return left_half ? left_offset(*nearest) : right_offset(*nearest);
}

std::vector<SelectionBox> galley_selection_boxes(const TextGalley& galley, std::size_t start, std::size_t end,
                                                 float top, float bottom) {
  std::vector<SelectionBox> out;
  if (start >= end || galley.rows.empty()) return out;
  for (std::size_t r = row_at(galley, top); r < galley.rows.size(); ++r) {
    const GalleyRow& row = galley.rows[r];
    if (row.y > bottom) break;
    if (row.end <= start || row.start >= end) continue;
    std::vector<SelectionBox> boxes;
    for (const Cell& c : row_cells(row)) {
      if (c.byte < start || c.byte >= end) continue;
      boxes.push_back(SelectionBox{c.left, row.y, c.right, row.y + row.height});
    }
    std::sort(boxes.begin(), boxes.end(), [](const SelectionBox& a, const SelectionBox& b) { return a.left < b.left; });
    for (const SelectionBox& b : boxes) {
      if (!out.empty() && out.back().top == b.top && b.left <= out.back().right + 0.5f)
        out.back().right = std::max(out.back().right, b.right);
      else
        out.push_back(b);
    }
  }
  return out;
}

}  // namespace nv
