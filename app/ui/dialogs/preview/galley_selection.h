#pragma once
// Selecting text in a laid-out galley (bidi_galley.h): where a pointer falls
// in the text, and which boxes show a selection. The galley keeps one glyph
// per character in text order at its visual place, so both questions are
// answered from the glyphs alone, whatever the direction of the lines:
// right-to-left runs are recognised by their glyphs running leftwards.
//
// Thread safety: pure functions over their arguments.

#include <cstddef>
#include <vector>

#include "ui/text/bidi_galley.h"

namespace nv {

// The text offset a pointer at (x, y) from the galley's top left stands for:
// the row under y (the first above the galley, the last below it), then the
// character edge nearest to x in that row (its start or end by which half of
// the glyph the pointer is over, mirrored in a right-to-left run). Beyond a
// row's ends it is the row's first or last character edge.
std::size_t galley_offset_at(const TextGalley& galley, float x, float y);

struct SelectionBox {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const SelectionBox&) const = default;
};

// The boxes, from the galley's top left, that cover the characters in
// [start, end) of the rows between `top` and `bottom` (only those rows are
// looked at, so a long text costs what the window shows). Touching boxes of
// one row are merged.
std::vector<SelectionBox> galley_selection_boxes(const TextGalley& galley, std::size_t start, std::size_t end,
                                                 float top, float bottom);

}  // namespace nv
