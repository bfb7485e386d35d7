#include "ui/table/results_table.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "core/index/index_store.h"
#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/shell/theme.h"
#include "ui/table/cell_texts.h"
#include "ui/table/name_cell.h"
#include "ui/table/results_header.h"
#include "ui/table/table_pointer.h"
#include "ui/table/table_scrollbar.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/path_label.h"
#include "ui/widgets/rows.h"

namespace nv {
namespace {

using namespace std::chrono_literals;

constexpr float kCellPadding = 4.0f;

// One row of the frame, gathered before the cells are drawn column by
// column (one clip rectangle per column, not per cell).
struct DrawnRow {
  RowIndex row = 0;
  EntryId entry = kNoEntry;
  float top = 0;
  const RowRecord* record = nullptr;
  RowTexts* texts = nullptr;
  bool group_head = false;
  bool location_row = false;
  bool selected = false;
  std::uint64_t members = 0;
};

Point2 pt(ImVec2 v) { return Point2{v.x, v.y}; }

// The cell's text, drawn at the reading direction's edge of [l, r].
void draw_cell_text(ImDrawList* dl, const WidgetText& text, float l, float r, float top, bool rtl,
                    std::optional<ImU32> color = std::nullopt) {
  ImVec2 s = text.size();
  float x = rtl ? r - s.x : l;
  text.draw(dl, ImVec2(x, top + std::floor((kTableRowHeight - s.y) * 0.5f)), color);
}

}  // namespace

struct ResultsTableView::State {
  TableScroll scroll;
  float hscroll = 0;  // pixels of the table left of the view
  bool hscroll_rtl = false;
  TableColumnWidths widths;
  HeaderState header;
  ScrollbarState scrollbar;
  PointerMemory pointer;
  CellLayoutCache texts;
  RowCache spare;                 // the cache being built; swapped with the app's after drawing
  std::vector<DrawnRow> drawn;    // reused every frame
  TableGeometry geometry;
  // The whole text of the cut cell under the pointer, kept while hovered.
  std::optional<std::pair<EntryId, int>> tip_key;
  WidgetText tip;
};

ResultsTableView::ResultsTableView() : state_(std::make_unique<State>()) {}
ResultsTableView::~ResultsTableView() = default;
ResultsTableView::ResultsTableView(ResultsTableView&&) noexcept = default;
ResultsTableView& ResultsTableView::operator=(ResultsTableView&&) noexcept = default;

TableScroll ResultsTableView::scroll() const { return state_->scroll; }
void ResultsTableView::set_scroll(TableScroll scroll) { state_->scroll = scroll; }
const TableGeometry& ResultsTableView::geometry() const { return state_->geometry; }

ResultsTableOutput ResultsTableView::draw(const ResultsTableInput& in) {
  State& st = *state_;
  ResultsTableOutput out;
  out.drag_press = in.drag_press;
  out.drag_started = in.drag_started;

  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImDrawList* dl = window->DrawList;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiIO& io = ImGui::GetIO();
  const bool rtl = ui_is_right_to_left();
  const RowsView rows(in.result_rows, in.member_rows, in.group_info);
  const RowIndex count = rows.count();
  const ThemeColors colors = theme_colors(in.dark_mode);
  const ImU32 text_color = row_palette(in.dark_mode).text.u32();

  // The index, only when no writer holds it: a busy index never stalls a
  // frame; the previous frame's records stand in, and another frame follows.
  using ReadGuard = RwLocked<IndexStore>::ReadGuard;
  std::optional<ReadGuard> guard = in.index ? in.index->try_read() : std::optional<ReadGuard>();
  if (in.index && !guard) out.repaint_after = 32ms;
  const IndexStore* store = guard ? &**guard : nullptr;

  // Regions: header and body side by side with the vertical scrollbar (on
  // the left in a right-to-left UI), a horizontal scrollbar under the body
  // when the columns are wider than the view.
  const ImVec2 origin = window->DC.CursorPos;
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float bar = style.ScrollbarSize;
  const float view_w = std::max(0.0f, avail.x - bar);
  const float view_l = origin.x + (rtl ? bar : 0.0f);
  const float view_r = view_l + view_w;
  ColumnWidths& widths = st.widths.in(rtl);
  ColumnsLayout cols = layout_columns(widths, rtl, view_w);
  const bool hbar = cols.width > view_w + 0.5f;
  const float header_top = origin.y;
  const float body_top = header_top + kTableHeaderHeight;
  const float body_h =
      std::max(0.0f, avail.y - kTableHeaderHeight - style.ItemSpacing.y - (hbar ? bar : 0.0f));
  const float body_bottom = body_top + body_h;

  // Horizontal position: a right-to-left table starts scrolled to its right
  // end, where its first column is.
  const float hmax = std::max(0.0f, cols.width - view_w);
  if (st.hscroll_rtl != rtl) {
    st.hscroll = rtl ? hmax : 0.0f;
    st.hscroll_rtl = rtl;
  }

  // Wheel over the table: vertical in rows of its own, horizontal with
  // Shift or a sideways wheel.
  const ImRect table_rect(view_l, header_top, view_r, body_bottom);
  const bool over_table = ImGui::IsWindowHovered() && table_rect.Contains(io.MousePos);
  if (over_table && !io.KeyCtrl) {
    if (io.MouseWheel != 0 && !io.KeyShift)
      st.scroll = scroll_by(st.scroll, -io.MouseWheel * kWheelRows * kTableRowHeight, count, body_h);
    float sideways = io.MouseWheelH + (io.KeyShift ? io.MouseWheel : 0.0f);
    if (sideways != 0) st.hscroll -= sideways * kWheelRows * kTableRowHeight;
  }
  if (in.scroll_to_row) {
    st.scroll = bring_row_into_view(st.scroll, *in.scroll_to_row, count, body_h);
    out.scroll_to_row_taken = true;
  }
  st.scroll = clamp_scroll(st.scroll, count, body_h);

  ImGui::PushID("results_table");
  // Scrollbars take the pointer before the rows read it.
  std::optional<double> repeat_in;
  const float vbar_x = rtl ? origin.x : view_r;
  st.scroll = table_scrollbar(ImVec2(vbar_x, body_top), ImVec2(vbar_x + bar, body_bottom), st.scroll, count,
                              body_h, st.scrollbar, &repeat_in);
  if (repeat_in) {
    auto ms = std::chrono::milliseconds(static_cast<long>(std::ceil(*repeat_in * 1000)));
    out.repaint_after = out.repaint_after ? std::min(*out.repaint_after, ms) : ms;
  }
  if (hbar) {
    ImS64 h = static_cast<ImS64>(std::lround(std::clamp(st.hscroll, 0.0f, hmax)));
    ImRect hb(view_l, body_bottom, view_r, body_bottom + bar);
    ImGui::ScrollbarEx(hb, ImGui::GetID("results_horizontal"), ImGuiAxis_X, &h, static_cast<ImS64>(view_w),
                       static_cast<ImS64>(std::ceil(cols.width)), ImDrawFlags_RoundCornersAll);
    st.hscroll = static_cast<float>(h);
  }
  st.hscroll = std::clamp(st.hscroll, 0.0f, hmax);
  const float table_left = view_l - st.hscroll;

  // Header: sorting clicks and column widths.
  HeaderFrame hf;
  hf.min = ImVec2(view_l, header_top);
  hf.max = ImVec2(view_r, body_top);
  hf.table_left = table_left;
  hf.columns = &cols;
  hf.right_to_left = rtl;
  hf.sort = in.sort;
  hf.dark = in.dark_mode;
  hf.text_color = text_color;
  hf.style = current_text_style(in.dark_mode, text_color);
  out.header_click = results_header_row(hf, st.header, widths);
  cols = layout_columns(widths, rtl, view_w);  // a border drag applies in this frame

  // The body as one item: it owns the pointer while a button is held on it.
  const ImRect body(view_l, body_top, view_r, body_bottom);
  const ImGuiID body_id = ImGui::GetID("results_body");
  bool body_hovered = false, body_held = false;
  if (ImGui::ItemAdd(body, body_id))
    ImGui::ButtonBehavior(body, body_id, &body_hovered, &body_held,
                          ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                              ImGuiButtonFlags_PressedOnClick);

  // The name column, for the group arrows' place.
  const ColumnPlacement* name_col = nullptr;
  for (const ColumnPlacement& c : cols.columns)
    if (c.key == SortKey::name) name_col = &c;
  const float name_l = table_left + name_col->left + kCellPadding;
  const float name_r = table_left + name_col->right - kCellPadding;
  float arrow_x0 = 0, arrow_x1 = 0;
  group_arrow_span(name_l, name_r, rtl, &arrow_x0, &arrow_x1);

  // Pointer.
  PointerFrame pf;
  pf.pos = pt(io.MousePos);
  pf.pos_valid = ImGui::IsMousePosValid();
  RowIndex hit = 0;
  if (body_hovered && pf.pos_valid && row_at(st.scroll, count, body_h, io.MousePos.y - body_top, &hit)) {
    bool on_arrow = rows.is_group_header(hit) && io.MousePos.x >= arrow_x0 && io.MousePos.x < arrow_x1;
    pf.target = PointerTarget{on_arrow ? PointerTarget::Kind::arrow : PointerTarget::Kind::row, hit};
  }
  for (int b = 0; b < kPointerButtons; ++b) {
    pf.down[b] = io.MouseDown[b];
    pf.pressed[b] = io.MouseClicked[b];
    pf.released[b] = io.MouseReleased[b];
  }
  pf.any_down = ImGui::IsAnyMouseDown();
  pf.time = ImGui::GetTime();
  pf.double_click_time = io.MouseDoubleClickTime;
  pf.ctrl = io.KeyCtrl;
  pf.shift = io.KeyShift;
  handle_table_pointer(pf, PointerRows{in.result_rows.get(), &in.selection}, st.pointer, out);

  // Rows: records and kept texts of the visible rows only.
  const VisibleRows vis = visible_rows(st.scroll, count, body_h);
  const RowIndex shown = vis.end - vis.first;
  st.texts.begin_frame(hf.style, shown);
  st.spare.clear();
  st.drawn.clear();
  for (RowIndex r = vis.first; r < vis.end; ++r) {
    DrawnRow d;
    d.row = r;
    d.entry = rows.entry(r);
    d.top = body_top + vis.first_top + static_cast<float>(r - vis.first) * kTableRowHeight;
    d.location_row = rows.is_location_row(r);
    if (!d.location_row) {
      if (const std::vector<EntryId>* members = rows.group_members(d.entry)) {
        d.group_head = true;
        d.members = members->size();
      }
    }
    d.selected = in.selection.contains(r);
    RowRecord* old = in.row_cache.find(r);
    std::optional<RowRecord> rec;
    if (store != nullptr && row_entry_readable(*store, d.entry)) {
      if (old != nullptr && row_record_is_current(*old, *store, d.entry))
        rec = std::move(*old);
      else
        rec = build_row_record(*store, d.entry);
    } else if (old != nullptr && old->entry == d.entry) {
      rec = std::move(*old);
    }
    if (rec) {
      st.spare.put(r, std::move(*rec));
      d.texts = &st.texts.take(d.entry);
    }
    st.drawn.push_back(d);
  }
  // Records live in the new cache now; point at them (it no longer grows).
  for (DrawnRow& d : st.drawn) d.record = st.spare.find(d.row);

  dl->PushClipRect(body.Min, body.Max, true);
  // Backgrounds across the whole view.
  for (const DrawnRow& d : st.drawn) {
    ImVec2 a(view_l, d.top), b(view_r, d.top + kTableRowHeight);
    bool hovered = pf.target.kind != PointerTarget::Kind::none && pf.target.row == d.row;
    if (d.selected)
      dl->AddRectFilled(a, b, colors.selection_fill.u32());
    else if (hovered)
      dl->AddRectFilled(a, b, colors.hovered_fill.u32());
    else if (in.striped_rows && d.row % 2 == 1)
      dl->AddRectFilled(a, b, colors.faint_background.u32());
  }

  // Cells, column by column.
  NameCellHover name_hover;
  std::optional<std::pair<const DrawnRow*, int>> hovered_cell;
  for (int c = 0; c < kTableColumnCount; ++c) {
    const ColumnPlacement& col = cols.columns[c];
    const float cl = table_left + col.left, cr = table_left + col.right;
    const float il = cl + kCellPadding, ir = cr - kCellPadding;
    if (cr <= view_l || cl >= view_r) continue;
    const float inner_w = std::max(0.0f, ir - il);
    // A plain label cut to the cell (Size, Date Modified).
    auto label_cell = [&](CellText& kept, const std::string& text, float top) {
      if (!kept.fits(text, inner_w, 0)) {
        kept = CellText{fit_cell_label(text, inner_w, TextStyle::kBody, FormattingPolicy::kProgramText), text,
                        inner_w, 0, true};
        st.texts.count_made();
      }
      draw_cell_text(dl, kept.text, il, ir, top, rtl);
    };
    dl->PushClipRect(ImVec2(std::max(cl, view_l), body.Min.y), ImVec2(std::min(cr, view_r), body.Max.y), true);
    for (const DrawnRow& d : st.drawn) {
      if (d.record == nullptr) continue;
      const RowRecord& rec = *d.record;
      RowTexts& t = *d.texts;
      const bool row_hovered = pf.target.kind != PointerTarget::Kind::none && pf.target.row == d.row;
      if (row_hovered && io.MousePos.x >= cl && io.MousePos.x < cr) hovered_cell = std::make_pair(&d, c);
      switch (col.key) {
        case SortKey::name: {
          NameCellRow nr;
          nr.record = &rec;
          nr.group_head = d.group_head;
          nr.member_count = d.members;
          nr.expanded = in.expanded_groups.contains(d.entry);
          nr.location_row = d.location_row;
          nr.arrow_hovered = pf.target.kind == PointerTarget::Kind::arrow && pf.target.row == d.row;
          nr.dark = in.dark_mode;
          NameCellHover h = group_name_cell(dl, il, ir, d.top, rtl, nr, t, st.texts);
          if (row_hovered) name_hover = h;
          break;
        }
        case SortKey::path: {
          const std::uint64_t detail = d.group_head ? d.members : 0;
          if (!t.path.fits(rec.folder_path, inner_w, detail)) {
            std::string text = path_cell_text(rec, d.group_head, d.members);
            t.path = CellText{fitted_path_text(text, text_color, inner_w), rec.folder_path, inner_w, detail, true};
            st.texts.count_made();
          }
          draw_cell_text(dl, t.path.text, il, ir, d.top, rtl, text_color);
          break;
        }
        case SortKey::size:
          label_cell(t.size, rec.size_text, d.top);
          break;
        case SortKey::date_modified:
          label_cell(t.date, rec.date_text, d.top);
          break;
        case SortKey::extension:
          break;
      }
    }
    dl->PopClipRect();
  }
  dl->PopClipRect();

  // Hover texts: a cut cell shows its whole text; the arrow and badge say
  // what identical means.
  const bool can_tip = body_hovered && !ImGui::IsAnyMouseDown();
  if (can_tip && pf.target.kind == PointerTarget::Kind::arrow) show_identical_hover_text();
  if (can_tip && hovered_cell) {
    const DrawnRow& d = *hovered_cell->first;
    const RowTexts& t = *d.texts;
    const SortKey key = cols.columns[hovered_cell->second].key;
    ImRect badge(name_hover.badge_min, name_hover.badge_max);
    ImRect name(name_hover.name_min, name_hover.name_max);
    const WidgetText* cut = nullptr;
    if (key == SortKey::name && badge.Contains(io.MousePos)) {
      show_identical_hover_text();
    } else if (key == SortKey::name && name.Contains(io.MousePos)) {
      cut = &t.name.text;
    } else if (key == SortKey::path && t.path.text.elided()) {
      cut = &t.path.text;
    } else if (key == SortKey::size && t.size.text.elided()) {
      cut = &t.size.text;
    } else if (key == SortKey::date_modified && t.date.text.elided()) {
      cut = &t.date.text;
    }
    if (cut != nullptr) {
      auto tip_key = std::make_pair(d.entry, static_cast<int>(key));
      if (st.tip_key != tip_key) {
        st.tip = make_widget_text(cut->galley ? cut->galley->text : cut->text, TextStyle::kBody);
        st.tip.policy = FormattingPolicy::kNameOrPath;
        st.tip = bidi_widget_text(std::move(st.tip), kNoWrap);
        st.tip_key = tip_key;
      }
      ImGui::BeginTooltip();
      show_text(st.tip);
      ImGui::EndTooltip();
    }
  } else {
    st.tip_key.reset();
  }

  // The context menu of row 0 at a fixed point, for screenshots.
  if (in.open_first_row_menu && count > 0 && vis.first == 0 && shown > 0) {
    float bottom = body_top + vis.first_top + kTableRowHeight;
    out.context_menu = ContextMenuOpen{0, Point2{rtl ? view_r - 380.0f : view_l + 24.0f, bottom}};
  }

  ImGui::PopID();

  // The rows drawn now become the row cache; the old one is reused next frame.
  std::swap(in.row_cache, st.spare);

  // Claim the whole region so the window's layout goes on below it.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(avail.x, std::max(0.0f, avail.y - style.ItemSpacing.y)));

  TableGeometry& g = st.geometry;
  g.header_min = Point2{view_l, header_top};
  g.header_max = Point2{view_r, body_top};
  g.body_min = pt(body.Min);
  g.body_max = pt(body.Max);
  g.table_left = table_left;
  g.columns = cols;
  g.rows = vis;
  g.texts_laid_out = st.texts.made_this_frame();
  return out;
}

std::chrono::milliseconds draw_searching_contents_row() {
  directional_row("searching_contents", [](DirectionalArea& row) {
    row.item([] {
      // A spinner: a three-quarter arc turning once a second.
      const float size = ImGui::GetFontSize();
      ImVec2 pos = ImGui::GetCursorScreenPos();
      ImGui::Dummy(ImVec2(size, size));
      const float r = size * 0.4f;
      const ImVec2 c(pos.x + size * 0.5f, pos.y + size * 0.5f);
      const float start = static_cast<float>(ImGui::GetTime()) * 2.0f * IM_PI;
      ImDrawList* dl = ImGui::GetWindowDrawList();
      dl->PathArcTo(c, r, start, start + 1.5f * IM_PI, 24);
      dl->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 2.0f);
    });
    bidi_label(tr("Searching contents\u2026"));
  });
  return 100ms;
}

}  // namespace nv
