#pragma once
// The Name cell of a results row: for the head row of a group of identical
// files an expand/collapse arrow in front and a count badge behind ("x 3"),
// for a location row of an expanded group an indent, and for every row the
// kind icon and the name, cut with "…" to the room left. Items run in the
// reading direction (name_cell_layout.h).
//
// Arrow: "▾" when the group is expanded, else "▸" (left to right) or "◂"
// (right to left). Arrow and badge explain on hover that identical means the
// same name and size, not compared contents.
//
// Thread safety: GUI thread, inside a frame.

#include <imgui.h>

#include <cstdint>

#include "ui/table/cell_texts.h"
#include "ui/table/row_record.h"

namespace nv {

// The three arrows, in the order of the rule above.
inline constexpr const char* kArrowExpanded = "\u25BE";
inline constexpr const char* kArrowCollapsedLtr = "\u25B8";
inline constexpr const char* kArrowCollapsedRtl = "\u25C2";

struct NameCellRow {
  const RowRecord* record = nullptr;  // none: the cell stays empty
  bool group_head = false;
  std::uint64_t member_count = 0;     // of a head row's group
  bool expanded = false;              // the head row's group is expanded
  bool location_row = false;
  bool arrow_hovered = false;
  bool dark = false;
};

// The width of the arrow button (the arrow and its padding).
float group_arrow_width();

// Screen x range of a head row's arrow in a cell of [left, right].
void group_arrow_span(float left, float right, bool right_to_left, float* x0, float* x1);

// Where the cell's hover texts apply (empty when there is none).
struct NameCellHover {
  ImVec2 name_min, name_max;   // the name, when it was cut
  ImVec2 badge_min, badge_max;
};

// Draws the cell's content in [left, right] of the row whose top is `top`,
// laying out only texts not kept in `texts`. Counts new layouts in `cache`.
NameCellHover group_name_cell(ImDrawList* draw_list, float left, float right, float top, bool right_to_left,
                              const NameCellRow& row, RowTexts& texts, CellLayoutCache& cache);

// The arrow's and badge's hover text, "Same name and size; contents are not
// compared.", translated.
void show_identical_hover_text();

}  // namespace nv
