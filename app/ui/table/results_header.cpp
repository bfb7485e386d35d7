/*
 * Draws the header strip and handles its pointer input in one pass per frame: background, cached
 * labels, border grips, cells, then separator lines. HeaderState carries the labels and a running
 * border drag from frame to frame. Column widths are written straight to the caller's object,
 * while a sort click is only returned. Cells and lines keep using the layout passed in, so the
 * caller has to lay the columns out again for a new width to show.
 */
#include "ui/table/results_header.h"

#include <imgui_internal.h>

#include <algorithm>

#include "ui/widgets/labels.h"

namespace nv {
namespace {

// Half the width of a border's grip.
constexpr float kBorderGrip = 4.0f;
constexpr float kCellPadding = 4.0f;


// Labels are laid out again only when the text style or the sort order differs from the one they
// were made for; other frames reuse them.
void make_labels(const HeaderFrame& f, HeaderState& st) {
  if (st.labels_made && st.label_style == f.style && st.label_sort == f.sort) return;
  const auto order = column_order(f.right_to_left);
  for (int i = 0; i < kTableColumnCount; ++i) {
    st.labels[i] = directional_rich_text(
        make_widget_text(header_label_text(order[i], f.sort), TextStyle::kButton, f.text_color));
  }
  st.label_style = f.style;
  st.label_sort = f.sort;
  st.labels_made = true;
}

// One border: hover and drag resize its column.
void column_border(const HeaderFrame& f, HeaderState& st, ColumnWidths& widths, const ColumnBorder& border,
                   int index) {
  const float x = f.table_left + border.x;
  ImRect grip(x - kBorderGrip, f.min.y, x + kBorderGrip, f.max.y);
  grip.ClipWith(ImRect(f.min, f.max));
  // The index on the ID stack gives each border its own id, although all share one name.
  ImGui::PushID(index);
  ImGuiID id = ImGui::GetID("column_border");
  ImGui::PopID();
  // Clipping a grip that lies outside the strip can leave a negative width, so the test is for
  // zero or less.
  if (grip.GetWidth() <= 0 || !ImGui::ItemAdd(grip, id)) return;
  bool hovered = false, held = false;
  ImGui::ButtonBehavior(grip, id, &hovered, &held, ImGuiButtonFlags_PressedOnClick);
  const ImGuiIO& io = ImGui::GetIO();
  if (hovered || held) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  // The second press of a double click is also a plain click, so returning here keeps it from
  // starting a new drag below. A default-constructed ColumnWidths supplies the starting width.
  if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    widths.set(border.column, ColumnWidths{}.get(border.column));
    st.resizing.reset();
    return;
  }
  // Width and pointer position are stored once, at the press. Later frames apply the whole
  // distance to that width, so nothing adds up from frame to frame: pressed at x 300 and now at
  // 340, the distance is 40.
  if (held && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    st.resizing = border.column;
    st.start_width = widths.get(border.column);
    st.start_x = io.MousePos.x;
  }
  if (held && st.resizing == border.column) {
    widths.set(border.column,
               dragged_column_width(border, st.start_width, io.MousePos.x - st.start_x, f.right_to_left));
  }
  // The column is compared because this runs for every visible border: an idle one must not end a
  // drag on another column.
  if (!held && st.resizing == border.column) st.resizing.reset();
}

// One header cell: label, hover text, click.
std::optional<SortKey> sort_header_cell(const HeaderFrame& f, HeaderState& st, int index) {
  const ColumnPlacement& col = f.columns->columns[index];
  ImRect cell(f.table_left + col.left, f.min.y, f.table_left + col.right, f.max.y);
  ImRect shown = cell;
  shown.ClipWith(ImRect(f.min, f.max));
  if (shown.GetWidth() <= 0) return std::nullopt;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const WidgetText& label = st.labels[index];
  ImVec2 size = label.size();
  // The label is placed from the whole cell, not its visible part, so a cell scrolled halfway out
  // shows a cut label instead of one that slides along the edge.
  float inner_l = cell.Min.x + kCellPadding, inner_r = cell.Max.x - kCellPadding;
  float x = f.right_to_left ? inner_r - size.x : inner_l;
  float y = cell.Min.y + std::floor((cell.GetHeight() - size.y) * 0.5f);
  dl->PushClipRect(ImVec2(std::max(shown.Min.x, inner_l), shown.Min.y),
                   ImVec2(std::min(shown.Max.x, inner_r), shown.Max.y), true);
  label.draw(dl, ImVec2(x, y));
  dl->PopClipRect();

  // The id comes from the column's key rather than its position, so it stays with the column if
  // the order changes.
  ImGui::PushID(static_cast<int>(col.key));
  ImGuiID id = ImGui::GetID("sort_header");
  ImGui::PopID();
  if (!ImGui::ItemAdd(shown, id)) return std::nullopt;
  bool hovered = false, held = false;
  // With the default button flags a press is reported on release over the cell, not on mouse down.
  bool pressed = ImGui::ButtonBehavior(shown, id, &hovered, &held);
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    show_hover_text(header_hover_text(col.key));
  }
  if (pressed) return col.key;
  return std::nullopt;
}

}  // namespace

ImU32 header_background(bool dark) { return dark ? IM_COL32(47, 61, 77, 255) : IM_COL32(216, 228, 241, 255); }

std::optional<SortKey> results_header_row(const HeaderFrame& f, HeaderState& st, ColumnWidths& widths) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(f.min, f.max, header_background(f.dark));
  make_labels(f, st);

  // Borders first: where a grip and a cell overlap, the grip takes the pointer.
  ImGui::PushID("results_header");
  for (int i = 0; i < f.columns->border_count; ++i) column_border(f, st, widths, f.columns->borders[i], i);
  std::optional<SortKey> clicked;
  for (int i = 0; i < kTableColumnCount; ++i) {
    // The loop goes on after a click, so the remaining cells are still drawn in that frame.
    if (auto key = sort_header_cell(f, st, i)) clicked = key;
  }
  ImGui::PopID();

  // Separator lines on the borders between columns.
  ImU32 line = ImGui::GetColorU32(ImGuiCol_TableBorderLight);
  // Stops before the last column, whose right edge divides nothing. Flooring puts each line on a
  // whole pixel: 130.6 becomes 130.
  for (int i = 0; i + 1 < kTableColumnCount; ++i) {
    float x = std::floor(f.table_left + f.columns->columns[i].right);
    if (x > f.min.x && x < f.max.x) dl->AddLine(ImVec2(x, f.min.y), ImVec2(x, f.max.y), line, 1.0f);
  }
  return clicked;
}

}  // namespace nv
