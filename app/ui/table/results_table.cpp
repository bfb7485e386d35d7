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

// What one frame of the table works from, filled in by its steps in order:
// each step reads what the steps before it placed here.
struct TableFrame {
  TableFrame(const ResultsTableInput& input, ResultsTableOutput& output)
      : in(input),
        out(output),
        window(ImGui::GetCurrentWindow()),
        dl(window->DrawList),
        style(ImGui::GetStyle()),
        io(ImGui::GetIO()),
        rtl(ui_is_right_to_left()),
        rows(in.result_rows, in.member_rows, in.group_info),
        count(rows.count()),
        colors(theme_colors(in.dark_mode)),
        text_color(row_palette(in.dark_mode).text.u32()) {}

  const ResultsTableInput& in;
  ResultsTableOutput& out;
  ImGuiWindow* window;
  ImDrawList* dl;
  const ImGuiStyle& style;
  const ImGuiIO& io;
  const bool rtl;
  const RowsView rows;
  const RowIndex count;
  const ThemeColors colors;
  const ImU32 text_color;

  // The index, when no writer holds it.
  std::optional<RwLocked<IndexStore>::ReadGuard> guard;
  const IndexStore* store = nullptr;

  // Regions, in screen pixels.
  ImVec2 origin, avail;
  float bar = 0;  // a scrollbar's thickness
  float view_w = 0, view_l = 0, view_r = 0;
  ColumnsLayout cols;
  bool hbar = false;  // the columns are wider than the view
  float header_top = 0, body_top = 0, body_h = 0, body_bottom = 0;
  float hmax = 0;        // the horizontal scroll's far end
  float table_left = 0;  // the columns' origin after horizontal scrolling
  ImRect body;

  // The header's text style, which the cells share.
  TextStyleKey text_style;

  bool body_hovered = false, body_held = false;
  float arrow_x0 = 0, arrow_x1 = 0;  // a group arrow's span in the Name column
  PointerFrame pointer;

  VisibleRows vis;
  RowIndex shown = 0;

  // What the cells found under the pointer, for the hover texts.
  NameCellHover name_hover;
  std::optional<std::pair<const DrawnRow*, int>> hovered_cell;

  bool row_hovered(RowIndex row) const {
    return pointer.target.kind != PointerTarget::Kind::none && pointer.target.row == row;
  }
};

Point2 pt(ImVec2 v) { return Point2{v.x, v.y}; }

// The cell's text, drawn at the reading direction's edge of [l, r].
void draw_cell_text(ImDrawList* dl, const WidgetText& text, float l, float r, float top, bool rtl,
                    std::optional<ImU32> color = std::nullopt) {
  ImVec2 s = text.size();
  float x = rtl ? r - s.x : l;
  text.draw(dl, ImVec2(x, top + std::floor((kTableRowHeight - s.y) * 0.5f)), color);
}

// The index, only when no writer holds it: a busy index never stalls a
// frame; the previous frame's records stand in, and another frame follows.
void take_index(TableFrame& f) {
  if (f.in.index)
    if (auto g = f.in.index->try_read()) f.guard.emplace(std::move(*g));
  if (f.in.index && !f.guard) f.out.repaint_after = 32ms;
  f.store = f.guard ? &**f.guard : nullptr;
}

// Regions: header and body side by side with the vertical scrollbar (on
// the left in a right-to-left UI), a horizontal scrollbar under the body
// when the columns are wider than the view.
void place_regions(TableFrame& f, ColumnWidths& widths) {
  f.origin = f.window->DC.CursorPos;
  f.avail = ImGui::GetContentRegionAvail();
  f.bar = f.style.ScrollbarSize;
  f.view_w = std::max(0.0f, f.avail.x - f.bar);
  f.view_l = f.origin.x + (f.rtl ? f.bar : 0.0f);
  f.view_r = f.view_l + f.view_w;
  f.cols = layout_columns(widths, f.rtl, f.view_w);
  f.hbar = f.cols.width > f.view_w + 0.5f;
  f.header_top = f.origin.y;
  f.body_top = f.header_top + kTableHeaderHeight;
  f.body_h = std::max(0.0f, f.avail.y - kTableHeaderHeight - f.style.ItemSpacing.y - (f.hbar ? f.bar : 0.0f));
  f.body_bottom = f.body_top + f.body_h;
  f.hmax = std::max(0.0f, f.cols.width - f.view_w);
}

// The name column, for the group arrows' place.
void place_group_arrows(TableFrame& f) {
  const ColumnPlacement* name_col = nullptr;
  for (const ColumnPlacement& c : f.cols.columns)
    if (c.key == SortKey::name) name_col = &c;
  const float name_l = f.table_left + name_col->left + kCellPadding;
  const float name_r = f.table_left + name_col->right - kCellPadding;
  group_arrow_span(name_l, name_r, f.rtl, &f.arrow_x0, &f.arrow_x1);
}

// The body as one item: it owns the pointer while a button is held on it.
void add_body_item(TableFrame& f) {
  f.body = ImRect(f.view_l, f.body_top, f.view_r, f.body_bottom);
  const ImGuiID body_id = ImGui::GetID("results_body");
  if (ImGui::ItemAdd(f.body, body_id))
    ImGui::ButtonBehavior(f.body, body_id, &f.body_hovered, &f.body_held,
                          ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                              ImGuiButtonFlags_PressedOnClick);
}

// Pointer: what lies under it and what its buttons did in this frame.
void read_pointer(TableFrame& f, TableScroll scroll) {
  const ImGuiIO& io = f.io;
  PointerFrame& pf = f.pointer;
  pf.pos = pt(io.MousePos);
  pf.pos_valid = ImGui::IsMousePosValid();
  RowIndex hit = 0;
  if (f.body_hovered && pf.pos_valid && row_at(scroll, f.count, f.body_h, io.MousePos.y - f.body_top, &hit)) {
    bool on_arrow = f.rows.is_group_header(hit) && io.MousePos.x >= f.arrow_x0 && io.MousePos.x < f.arrow_x1;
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
}

// Backgrounds across the whole view: selection, hover, stripes.
void draw_row_backgrounds(const TableFrame& f, const std::vector<DrawnRow>& drawn) {
  for (const DrawnRow& d : drawn) {
    ImVec2 a(f.view_l, d.top), b(f.view_r, d.top + kTableRowHeight);
    if (d.selected)
      f.dl->AddRectFilled(a, b, f.colors.selection_fill.u32());
    else if (f.row_hovered(d.row))
      f.dl->AddRectFilled(a, b, f.colors.hovered_fill.u32());
    else if (f.in.striped_rows && d.row % 2 == 1)
      f.dl->AddRectFilled(a, b, f.colors.faint_background.u32());
  }
}

// The context menu of row 0 at a fixed point, for screenshots.
void open_first_row_menu(TableFrame& f) {
  if (f.in.open_first_row_menu && f.count > 0 && f.vis.first == 0 && f.shown > 0) {
    float bottom = f.body_top + f.vis.first_top + kTableRowHeight;
    f.out.context_menu = ContextMenuOpen{0, Point2{f.rtl ? f.view_r - 380.0f : f.view_l + 24.0f, bottom}};
  }
}

}  // namespace

struct ResultsTableView::State {
  TableScroll scroll;
  // Pixels scrolled away from the reading direction's start (table_columns.h),
  // and the direction it was kept for: a change of direction starts over.
  float hscroll = 0;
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
  float tip_width = 0;  // the wrap width `tip` was laid out for
  WidgetText tip;

  // The steps of a frame, in the order draw() runs them.
  void scroll_by_input(const TableFrame& f);
  void draw_scrollbars(TableFrame& f);
  void draw_header(TableFrame& f);
  void gather_rows(TableFrame& f);
  void draw_cells(TableFrame& f);
  void draw_column_cells(TableFrame& f, int column);
  void show_hover_texts(const TableFrame& f);
  void finish(TableFrame& f);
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

  TableFrame f(in, out);
  take_index(f);
  place_regions(f, st.widths.in(f.rtl));
  st.scroll_by_input(f);

  ImGui::PushID("results_table");
  st.draw_scrollbars(f);
  st.draw_header(f);
  add_body_item(f);
  place_group_arrows(f);
  read_pointer(f, st.scroll);
  handle_table_pointer(f.pointer, PointerRows{in.result_rows.get(), &in.selection}, st.pointer, out);
  st.gather_rows(f);
  st.draw_cells(f);
  st.show_hover_texts(f);
  open_first_row_menu(f);
  ImGui::PopID();

  st.finish(f);
  return out;
}

// Horizontal position: kept from the reading direction's start, so a
// right-to-left table shows its right end, where its first column is, however
// the window's width changes. Wheel over the table: vertical in rows of its
// own, horizontal with Shift or a sideways wheel. Then the row that keyboard
// navigation asked for.
void ResultsTableView::State::scroll_by_input(const TableFrame& f) {
  if (hscroll_rtl != f.rtl) {
    hscroll = 0.0f;
    hscroll_rtl = f.rtl;
  }

  const ImGuiIO& io = f.io;
  const ImRect table_rect(f.view_l, f.header_top, f.view_r, f.body_bottom);
  const bool over_table = ImGui::IsWindowHovered() && table_rect.Contains(io.MousePos);
  if (over_table && !io.KeyCtrl) {
    if (io.MouseWheel != 0 && !io.KeyShift)
      scroll = scroll_by(scroll, -io.MouseWheel * kWheelRows * kTableRowHeight, f.count, f.body_h);
    // A sideways wheel moves the columns on screen (positive: towards the
    // left end); Shift with the wheel moves along the reading direction
    // (down: away from its start).
    const float screen = io.MouseWheelH;
    const float reading = io.KeyShift ? io.MouseWheel : 0.0f;
    const float steps = (f.rtl ? screen : -screen) - reading;
    if (steps != 0) hscroll += steps * kWheelRows * kTableRowHeight;
  }
  if (f.in.scroll_to_row) {
    scroll = bring_row_into_view(scroll, *f.in.scroll_to_row, f.count, f.body_h);
    f.out.scroll_to_row_taken = true;
  }
  scroll = clamp_scroll(scroll, f.count, f.body_h);
}

// Scrollbars take the pointer before the rows read it.
void ResultsTableView::State::draw_scrollbars(TableFrame& f) {
  std::optional<double> repeat_in;
  const float vbar_x = f.rtl ? f.origin.x : f.view_r;
  scroll = table_scrollbar(ImVec2(vbar_x, f.body_top), ImVec2(vbar_x + f.bar, f.body_bottom), scroll, f.count,
                           f.body_h, scrollbar, &repeat_in);
  if (repeat_in) {
    auto ms = std::chrono::milliseconds(static_cast<long>(std::ceil(*repeat_in * 1000)));
    f.out.repaint_after = f.out.repaint_after ? std::min(*f.out.repaint_after, ms) : ms;
  }
  hscroll = std::clamp(hscroll, 0.0f, f.hmax);
  if (f.hbar) {
    // The bar counts from the left; its thumb starts at the right end in a
    // right-to-left table.
    ImS64 h = static_cast<ImS64>(std::lround(scroll_from_left(hscroll, f.hmax, f.rtl)));
    ImRect hb(f.view_l, f.body_bottom, f.view_r, f.body_bottom + f.bar);
    ImGui::ScrollbarEx(hb, ImGui::GetID("results_horizontal"), ImGuiAxis_X, &h, static_cast<ImS64>(f.view_w),
                       static_cast<ImS64>(std::ceil(f.cols.width)), ImDrawFlags_RoundCornersAll);
    hscroll = scroll_from_left(static_cast<float>(h), f.hmax, f.rtl);
  }
  f.table_left = columns_origin_x(f.view_l, f.hmax, hscroll, f.rtl);
}

// Header: sorting clicks and column widths.
void ResultsTableView::State::draw_header(TableFrame& f) {
  HeaderFrame hf;
  hf.min = ImVec2(f.view_l, f.header_top);
  hf.max = ImVec2(f.view_r, f.body_top);
  hf.table_left = f.table_left;
  hf.columns = &f.cols;
  hf.right_to_left = f.rtl;
  hf.sort = f.in.sort;
  hf.dark = f.in.dark_mode;
  hf.text_color = f.text_color;
  hf.style = current_text_style(f.in.dark_mode, f.text_color);
  f.text_style = hf.style;
  ColumnWidths& w = widths.in(f.rtl);
  f.out.header_click = results_header_row(hf, header, w);
  f.cols = layout_columns(w, f.rtl, f.view_w);  // a border drag applies in this frame
}

// Rows: records and kept texts of the visible rows only.
void ResultsTableView::State::gather_rows(TableFrame& f) {
  f.vis = visible_rows(scroll, f.count, f.body_h);
  f.shown = f.vis.end - f.vis.first;
  texts.begin_frame(f.text_style, f.shown);
  spare.clear();
  drawn.clear();
  for (RowIndex r = f.vis.first; r < f.vis.end; ++r) {
    DrawnRow d;
    d.row = r;
    d.entry = f.rows.entry(r);
    d.top = f.body_top + f.vis.first_top + static_cast<float>(r - f.vis.first) * kTableRowHeight;
    d.location_row = f.rows.is_location_row(r);
    if (!d.location_row) {
      if (const std::vector<EntryId>* members = f.rows.group_members(d.entry)) {
        d.group_head = true;
        d.members = members->size();
      }
    }
    d.selected = f.in.selection.contains(r);
    RowRecord* old = f.in.row_cache.find(r);
    std::optional<RowRecord> rec;
    if (f.store != nullptr && row_entry_readable(*f.store, d.entry)) {
      if (old != nullptr && row_record_is_current(*old, *f.store, d.entry))
        rec = std::move(*old);
      else
        rec = build_row_record(*f.store, d.entry);
    } else if (old != nullptr && old->entry == d.entry) {
      rec = std::move(*old);
    }
    if (rec) {
      spare.put(r, std::move(*rec));
      d.texts = &texts.take(d.entry);
    }
    drawn.push_back(d);
  }
  // Records live in the new cache now; point at them (it no longer grows).
  for (DrawnRow& d : drawn) d.record = spare.find(d.row);
}

// Backgrounds, then the cells column by column.
void ResultsTableView::State::draw_cells(TableFrame& f) {
  f.dl->PushClipRect(f.body.Min, f.body.Max, true);
  draw_row_backgrounds(f, drawn);
  for (int c = 0; c < kTableColumnCount; ++c) draw_column_cells(f, c);
  f.dl->PopClipRect();
}

// One column's cells of every drawn row, under one clip rectangle.
void ResultsTableView::State::draw_column_cells(TableFrame& f, int c) {
  const ColumnPlacement& col = f.cols.columns[c];
  const float cl = f.table_left + col.left, cr = f.table_left + col.right;
  const float il = cl + kCellPadding, ir = cr - kCellPadding;
  if (cr <= f.view_l || cl >= f.view_r) return;
  const float inner_w = std::max(0.0f, ir - il);
  // A plain label cut to the cell (Size, Date Modified).
  auto label_cell = [&](CellText& kept, const std::string& text, float top) {
    if (!kept.fits(text, inner_w, 0)) {
      kept = CellText{fit_cell_label(text, inner_w, TextStyle::kBody, FormattingPolicy::kProgramText), text,
                      inner_w, 0, true};
      texts.count_made();
    }
    draw_cell_text(f.dl, kept.text, il, ir, top, f.rtl);
  };
  f.dl->PushClipRect(ImVec2(std::max(cl, f.view_l), f.body.Min.y), ImVec2(std::min(cr, f.view_r), f.body.Max.y),
                     true);
  for (const DrawnRow& d : drawn) {
    if (d.record == nullptr) continue;
    const RowRecord& rec = *d.record;
    RowTexts& t = *d.texts;
    const bool row_hovered = f.row_hovered(d.row);
    if (row_hovered && f.io.MousePos.x >= cl && f.io.MousePos.x < cr) f.hovered_cell = std::make_pair(&d, c);
    switch (col.key) {
      case SortKey::name: {
        NameCellRow nr;
        nr.record = &rec;
        nr.group_head = d.group_head;
        nr.member_count = d.members;
        nr.expanded = f.in.expanded_groups.contains(d.entry);
        nr.location_row = d.location_row;
        nr.arrow_hovered = f.pointer.target.kind == PointerTarget::Kind::arrow && f.pointer.target.row == d.row;
        nr.dark = f.in.dark_mode;
        NameCellHover h = group_name_cell(f.dl, il, ir, d.top, f.rtl, nr, t, texts);
        if (row_hovered) f.name_hover = h;
        break;
      }
      case SortKey::path: {
        const std::uint64_t detail = d.group_head ? d.members : 0;
        if (!t.path.fits(rec.folder_path, inner_w, detail)) {
          std::string text = path_cell_text(rec, d.group_head, d.members);
          t.path = CellText{fitted_path_text(text, f.text_color, inner_w), rec.folder_path, inner_w, detail, true};
          texts.count_made();
        }
        draw_cell_text(f.dl, t.path.text, il, ir, d.top, f.rtl, f.text_color);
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
  f.dl->PopClipRect();
}

// Hover texts: a cut cell shows its whole text; the arrow and badge say
// what identical means.
void ResultsTableView::State::show_hover_texts(const TableFrame& f) {
  const ImGuiIO& io = f.io;
  const bool can_tip = f.body_hovered && !ImGui::IsAnyMouseDown();
  if (can_tip && f.pointer.target.kind == PointerTarget::Kind::arrow) show_identical_hover_text();
  if (!can_tip || !f.hovered_cell) {
    tip_key.reset();
    return;
  }
  const DrawnRow& d = *f.hovered_cell->first;
  const RowTexts& t = *d.texts;
  const SortKey key = f.cols.columns[f.hovered_cell->second].key;
  ImRect badge(f.name_hover.badge_min, f.name_hover.badge_max);
  ImRect name(f.name_hover.name_min, f.name_hover.name_max);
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
  if (cut == nullptr) return;
  auto key_now = std::make_pair(d.entry, static_cast<int>(key));
  if (tip_key != key_now || tip_width != tooltip_wrap_width()) {
    tip = make_widget_text(cut->galley ? cut->galley->text : cut->text, TextStyle::kBody);
    tip.policy = FormattingPolicy::kNameOrPath;
    tip = hover_text(std::move(tip));
    tip_key = key_now;
    tip_width = tooltip_wrap_width();
  }
  ImGui::BeginTooltip();
  show_text(tip);
  ImGui::EndTooltip();
}

// The rows drawn now become the row cache (the old one is reused next
// frame); the table claims its whole region so the window's layout goes on
// below it, and leaves where it put things for tests and benchmarks.
void ResultsTableView::State::finish(TableFrame& f) {
  std::swap(f.in.row_cache, spare);

  ImGui::SetCursorScreenPos(f.origin);
  ImGui::Dummy(ImVec2(f.avail.x, std::max(0.0f, f.avail.y - f.style.ItemSpacing.y)));

  TableGeometry& g = geometry;
  g.header_min = Point2{f.view_l, f.header_top};
  g.header_max = Point2{f.view_r, f.body_top};
  g.body_min = pt(f.body.Min);
  g.body_max = pt(f.body.Max);
  g.table_left = f.table_left;
  g.columns = f.cols;
  g.rows = f.vis;
  g.texts_laid_out = texts.made_this_frame();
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
