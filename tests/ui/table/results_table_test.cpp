// The results table in a headless ImGui context, fed with pointer input
// frame by frame.
#include "ui/table/results_table.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/index/index_store.h"
#include "ui/i18n/language_scope.h"
#include "ui/table/click_selection.h"
#include "ui/text/imgui_fixture.h"

namespace nv {
namespace {

using namespace std::chrono_literals;

// An index of `entries` files under one root, and a result of `rows` rows
// whose ids cycle through them.
struct Harness {
  testing::ImGuiFixture im;
  SharedIndex index = make_shared_index();
  SharedIds result_rows;
  RowIndexSet member_rows;
  std::shared_ptr<GroupInfo> groups;
  EntryIdSet expanded_groups;
  RowSelection selection;
  std::optional<RowIndex> current_row, anchor_row;
  RowCache row_cache;
  std::optional<EntryId> drag_press;
  bool drag_started = false;
  std::optional<RowIndex> scroll_to_row;
  SortOrder sort;
  ResultsTableView view;
  ImVec2 mouse{-1, -1};
  bool buttons[2] = {};
  float width = 0;  // of the region the table fills; 0: the whole window

  Harness(std::uint32_t entries, RowIndex rows) {
    {
      auto w = index->write();
      EntryId root = w->insert_entry_next("/", kNoEntry, true, 0, 1'700'000'000);
      for (std::uint32_t i = 1; i < entries; ++i)
        w->insert_entry_next("file-" + std::to_string(i) + ".txt", root, false, i * 1000ull, 1'700'000'000);
    }
    auto ids = std::make_shared<std::vector<EntryId>>(rows);
    for (RowIndex r = 0; r < rows; ++r) (*ids)[r] = static_cast<EntryId>(r % entries);
    result_rows = std::move(ids);
  }

  // One frame with the pointer at `mouse`, then the outputs applied as the
  // application object does.
  ResultsTableOutput frame() {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseDown[0] = buttons[0];
    io.MouseDown[1] = buttons[1];
    ResultsTableOutput out;
    im.frame([&] {
      ResultsTableInput in{.result_rows = result_rows,
                           .member_rows = member_rows,
                           .group_info = groups.get(),
                           .expanded_groups = expanded_groups,
                           .selection = selection,
                           .row_cache = row_cache,
                           .index = index,
                           .sort = sort,
                           .scroll_to_row = scroll_to_row,
                           .drag_press = drag_press,
                           .drag_started = drag_started};
      if (width > 0) ImGui::BeginChild("narrow", ImVec2(width, 0));
      out = view.draw(in);
      if (width > 0) ImGui::EndChild();
    });
    io.MouseWheel = 0;
    drag_press = out.drag_press;
    drag_started = out.drag_started;
    if (out.scroll_to_row_taken) scroll_to_row.reset();
    if (out.click) {
      click_select_row(SelectionFields{selection, current_row, anchor_row}, result_rows->size(), out.click->row,
                       out.click->command, out.click->shift);
    }
    return out;
  }

  // The middle of `row` (in view) at `x` pixels into the body.
  ImVec2 at_row(RowIndex row, float x = 150) const {
    const TableGeometry& g = view.geometry();
    float top = g.body_min.y + g.rows.first_top + static_cast<float>(row - g.rows.first) * kTableRowHeight;
    return ImVec2(g.body_min.x + x, top + kTableRowHeight / 2);
  }
  ResultsTableOutput move_to(ImVec2 p) {
    mouse = p;
    return frame();
  }
  ResultsTableOutput press(int button = 0) {
    buttons[button] = true;
    return frame();
  }
  ResultsTableOutput release(int button = 0) {
    buttons[button] = false;
    return frame();
  }
  // Long enough that the next click is no double click.
  void time_passes() {
    ImGui::GetIO().DeltaTime = 1.0f;
    frame();
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
  }
  ResultsTableOutput click(ImVec2 p, int button = 0) {
    move_to(p);
    press(button);
    return release(button);
  }
};

TEST(ResultsTable, LastOfTenMillionRowsIsReachedAndDrawnAtItsPlace) {
  testing::LanguageScope english(UiLanguage::english);
  const RowIndex rows = 10'000'000;
  Harness h(16, rows);
  h.frame();
  h.scroll_to_row = rows + 10;  // past the last row: the last
  h.frame();
  EXPECT_FALSE(h.scroll_to_row);
  const TableGeometry& g = h.view.geometry();
  ASSERT_EQ(g.rows.end, rows);
  float last_top = g.body_min.y + g.rows.first_top + static_cast<float>(rows - 1 - g.rows.first) * kTableRowHeight;
  EXPECT_FLOAT_EQ(last_top + kTableRowHeight, g.body_max.y);
  const RowRecord* last = lookup_row_cache(h.row_cache, rows - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->entry, (rows - 1) % 16);

  // Back to the top with the wheel is far; dragging the thumb to the top and
  // back to the bottom of the track gets to the same last row.
  h.view.set_scroll(TableScroll{});
  h.frame();
  const float bar_x = g.body_max.x + 5;  // the scrollbar is right of the body
  h.move_to(ImVec2(bar_x, g.body_min.y + 5));
  h.press();
  h.move_to(ImVec2(bar_x, g.body_max.y + 200));
  h.release();
  EXPECT_EQ(h.view.scroll(), scroll_limit(rows, g.body_max.y - g.body_min.y));
  EXPECT_EQ(h.view.geometry().rows.end, rows);
}

TEST(ResultsTable, WheelAndTrackPages) {
  testing::LanguageScope english(UiLanguage::english);
  Harness h(50, 100'000);
  h.mouse = h.at_row(0);
  h.frame();
  ImGui::GetIO().MouseWheel = -1.0f;  // one notch down: three rows
  h.frame();
  EXPECT_EQ(h.view.scroll(), (TableScroll{3, 0}));
  // A press on the track below the thumb moves one page.
  const TableGeometry& g = h.view.geometry();
  float view_h = g.body_max.y - g.body_min.y;
  h.move_to(ImVec2(g.body_max.x + 5, g.body_max.y - 5));
  h.press();
  EXPECT_EQ(h.view.scroll().first_row, 3 + static_cast<RowIndex>(page_height(view_h) / kTableRowHeight));
  h.release();
}

TEST(ResultsTable, WriteLockedIndexKeepsDrawnRowsAndAsksForAFrameIn32ms) {
  testing::LanguageScope english(UiLanguage::english);
  Harness h(300, 300);
  h.frame();
  EXPECT_FALSE(h.frame().repaint_after);
  const VisibleRows before = h.view.geometry().rows;
  ASSERT_GT(before.end, 10u);
  std::string name5 = lookup_row_cache(h.row_cache, 5)->name;

  auto writer = h.index->write();  // a worker holds the index
  h.view.set_scroll(TableScroll{1, 0});
  ResultsTableOutput out = h.frame();
  ASSERT_TRUE(out.repaint_after);
  EXPECT_EQ(*out.repaint_after, 32ms);
  const VisibleRows now = h.view.geometry().rows;
  EXPECT_EQ(now.first, 1u);
  // Rows drawn before keep their texts; the row new in view has none yet.
  ASSERT_NE(lookup_row_cache(h.row_cache, 5), nullptr);
  EXPECT_EQ(lookup_row_cache(h.row_cache, 5)->name, name5);
  EXPECT_NE(lookup_row_cache(h.row_cache, before.end - 1), nullptr);
  EXPECT_EQ(lookup_row_cache(h.row_cache, now.end - 1), nullptr);
  EXPECT_EQ(lookup_row_cache(h.row_cache, 0), nullptr);  // scrolled away
}

TEST(ResultsTable, KeptTextsMeanAnUnchangedPageLaysOutNothing) {
  testing::LanguageScope english(UiLanguage::english);
  Harness h(1000, 1000);
  h.frame();
  EXPECT_GT(h.view.geometry().texts_laid_out, 40u);
  h.frame();
  EXPECT_EQ(h.view.geometry().texts_laid_out, 0u);
  h.view.set_scroll(TableScroll{1, 0});  // one row down: one new row
  h.frame();
  EXPECT_LE(h.view.geometry().texts_laid_out, 4u);
  EXPECT_GE(h.view.geometry().texts_laid_out, 1u);
  h.move_to(h.at_row(5));  // a hover
  h.move_to(h.at_row(6));
  EXPECT_EQ(h.view.geometry().texts_laid_out, 0u);

  // A new size in the index: the row's record and its Size text are made anew.
  const EntryId entry = (*h.result_rows)[4];
  h.index->write()->set_entry_metadata(entry, 5'000'000, 1'700'000'000);
  h.frame();
  EXPECT_EQ(lookup_row_cache(h.row_cache, 4)->size_text, "4,883 KB");
  EXPECT_EQ(h.view.geometry().texts_laid_out, 1u);
}

TEST(ResultsTable, ClickSelectsOnRelease) {
  testing::LanguageScope english(UiLanguage::english);
  Harness h(100, 100);
  h.frame();
  h.move_to(h.at_row(4));
  EXPECT_FALSE(h.press().click);
  ResultsTableOutput up = h.release();
  ASSERT_TRUE(up.click);
  EXPECT_EQ(up.click->row, 4u);
  EXPECT_TRUE(h.selection.contains(4));
  // Ctrl-click adds.
  ImGui::GetIO().KeyCtrl = true;
  h.click(h.at_row(7));
  ImGui::GetIO().KeyCtrl = false;
  EXPECT_EQ(h.selection.count(), 2u);
}

TEST(ResultsTable, DoubleClickOpensTheRow) {
  testing::LanguageScope english(UiLanguage::english);
  Harness h(100, 100);
  h.frame();
  h.click(h.at_row(2));
  h.press();
  ResultsTableOutput second = h.release();
  ASSERT_TRUE(second.open_request);
  EXPECT_EQ(*second.open_request, 2u);
}

TEST(ResultsTable, DragOnlyFromASelectedRowPastSixPixels) {
  testing::LanguageScope english(UiLanguage::english);
  Harness h(100, 100);
  h.frame();
  // Unselected: no drag-out.
  h.move_to(h.at_row(3));
  h.press();
  ImVec2 p = h.at_row(3);
  EXPECT_FALSE(h.move_to(ImVec2(p.x + 20, p.y)).drag_request);
  h.release();
  EXPECT_FALSE(h.selection.contains(3));  // a drag is no click

  h.click(h.at_row(3));  // now selected
  h.time_passes();
  h.move_to(p);
  h.press();
  EXPECT_FALSE(h.move_to(ImVec2(p.x + 5, p.y)).drag_request);
  ResultsTableOutput out = h.move_to(ImVec2(p.x + 6, p.y));
  ASSERT_TRUE(out.drag_request);
  EXPECT_EQ(*out.drag_request, 3u);
  EXPECT_FALSE(h.move_to(ImVec2(p.x + 40, p.y + 40)).drag_request);  // one per press
  h.release();
  EXPECT_FALSE(h.drag_press);
}

TEST(ResultsTable, SecondaryClickKeepsAMultiSelection) {
  testing::LanguageScope english(UiLanguage::english);
  Harness h(100, 100);
  h.frame();
  add_selection_range(h.selection, 2, 6);
  ResultsTableOutput out = h.click(h.at_row(4), 1);
  EXPECT_FALSE(out.click);
  ASSERT_TRUE(out.context_menu);
  EXPECT_EQ(out.context_menu->row, 4u);
  EXPECT_EQ(h.selection.count(), 4u);
  out = h.click(h.at_row(9), 1);
  EXPECT_EQ(h.selection.count(), 1u);
  EXPECT_TRUE(h.selection.contains(9));
}

TEST(ResultsTable, HeaderClickReportsTheColumn) {
  testing::LanguageScope english(UiLanguage::english);
  Harness h(10, 10);
  h.frame();
  const TableGeometry& g = h.view.geometry();
  for (const ColumnPlacement& c : g.columns.columns) {
    if (c.key != SortKey::size) continue;
    ImVec2 p(g.table_left + (c.left + c.right) / 2, (g.header_min.y + g.header_max.y) / 2);
    ResultsTableOutput out = h.click(p);
    ASSERT_TRUE(out.header_click);
    EXPECT_EQ(*out.header_click, SortKey::size);
    EXPECT_FALSE(out.click);
  }
}

TEST(ResultsTable, GroupArrowTogglesAndBadgeRowIsAHeader) {
  testing::LanguageScope english(UiLanguage::english);
  Harness h(10, 10);
  h.groups = std::make_shared<GroupInfo>();
  h.groups->groups[1] = {1, 2, 3};
  h.frame();
  const TableGeometry& g = h.view.geometry();
  ImVec2 row1 = h.at_row(1);
  // The arrow is the first item of the Name cell.
  ResultsTableOutput out = h.click(ImVec2(g.table_left + g.columns.columns[0].left + 10, row1.y));
  ASSERT_TRUE(out.group_toggle);
  EXPECT_EQ(out.group_toggle->row, 1u);
  EXPECT_FALSE(out.click);
  // A click elsewhere on the row selects it.
  h.time_passes();
  out = h.click(ImVec2(row1.x + 200, row1.y));
  ASSERT_TRUE(out.click);
  EXPECT_FALSE(out.group_toggle);
}

// A right-to-left table narrower than its columns shows its start, the Name
// column at the right edge, when it is first drawn narrow and when a wide
// window is narrowed; the scrollbar's thumb starts at the right end.
TEST(ResultsTable, NarrowRightToLeftTableShowsNameAtTheRightEdge) {
  testing::LanguageScope arabic(UiLanguage::arabic);
  for (bool starts_wide : {false, true}) {
    SCOPED_TRACE(starts_wide ? "narrowed" : "narrow from the start");
    Harness h(10, 10);
    if (starts_wide) h.frame();
    h.width = 500;
    h.frame();
    h.frame();
    const TableGeometry& g = h.view.geometry();
    ASSERT_GT(g.columns.width, g.body_max.x - g.body_min.x);
    const ColumnPlacement& name = g.columns.columns[3];
    ASSERT_EQ(name.key, SortKey::name);
    EXPECT_FLOAT_EQ(g.table_left + name.right, g.body_max.x);
    // Shift and a notch down move away from the start: towards the left end.
    h.mouse = h.at_row(0);
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = true;
    io.MouseWheel = -1.0f;
    h.frame();
    io.KeyShift = false;
    EXPECT_GT(h.view.geometry().table_left, g.body_min.x - (g.columns.width - (g.body_max.x - g.body_min.x)));
  }
}

}  // namespace
}  // namespace nv
