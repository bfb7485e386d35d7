#pragma once
// The header row of the results table: one sortable cell per column, and the
// column borders that resize the columns.
//
// A cell shows the translated label, with "  ▲" or "  ▼" on the column the
// results are sorted by, on the header background of the theme; hovering it
// shows the pointing hand and "Sort by {label}; click again to reverse", and
// a click reports the column's SortKey (the table applies it after drawing,
// header_rule.h). Dragging a border resizes the column it belongs to
// (table_columns.h); a double click on a border gives the column its
// starting width back.
//
// Thread safety: GUI thread, inside a frame.

#include <imgui.h>

#include <array>
#include <optional>

#include "ui/table/cell_texts.h"
#include "ui/table/header_rule.h"
#include "ui/table/table_columns.h"
#include "ui/text/bidi_widget_text.h"

namespace nv {

// The header's colours: (216, 228, 241) light, (47, 61, 77) dark.
ImU32 header_background(bool dark);

// What the header keeps between frames.
struct HeaderState {
  // A border being dragged: the column, its width and the pointer's x when
  // the drag began.
  std::optional<SortKey> resizing;
  float start_width = 0;
  float start_x = 0;
  // The labels laid out for a style and a sort order.
  TextStyleKey label_style;
  SortOrder label_sort;
  std::array<WidgetText, kTableColumnCount> labels;
  bool labels_made = false;
};

struct HeaderFrame {
  ImVec2 min, max;     // the header strip on screen (the visible width)
  float table_left = 0;  // screen x of the columns' origin
  const ColumnsLayout* columns = nullptr;
  bool right_to_left = false;
  SortOrder sort;
  bool dark = false;
  ImU32 text_color = 0;
  TextStyleKey style;
};

// Draws the header and handles its pointer input: column widths change in
// `widths` at once; a click on a cell is returned.
std::optional<SortKey> results_header_row(const HeaderFrame& frame, HeaderState& state, ColumnWidths& widths);

}  // namespace nv
