// The header rule and the column layout of the results table.
#include <algorithm>

#include <gtest/gtest.h>

#include "ui/i18n/language_scope.h"
#include "ui/table/header_rule.h"
#include "ui/table/table_columns.h"

namespace nv {
namespace {

TEST(HeaderRule, ClicksChooseKeyAndDirection) {
  struct Case {
    SortOrder from;
    SortKey clicked;
    SortOrder want;
  };
  const Case cases[] = {
      {{SortKey::name, true}, SortKey::size, {SortKey::size, false}},         // Size starts descending
      {{SortKey::size, false}, SortKey::size, {SortKey::size, true}},         // a second click reverses
      {{SortKey::size, false}, SortKey::path, {SortKey::path, true}},
      {{SortKey::name, true}, SortKey::date_modified, {SortKey::date_modified, false}},  // newest first
      {{SortKey::name, true}, SortKey::name, {SortKey::name, false}},
      {{SortKey::extension, true}, SortKey::name, {SortKey::name, true}},     // from a key without column
      {{SortKey::extension, false}, SortKey::size, {SortKey::size, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sort_after_header_click(c.from, c.clicked), c.want)
        << int(c.from.key) << (c.from.ascending ? " asc" : " desc") << " click " << int(c.clicked);
  }
}

TEST(HeaderRule, ArrowMarksTheSortedColumnOnly) {
  testing::LanguageScope english(UiLanguage::english);
  EXPECT_EQ(header_label_text(SortKey::name, {SortKey::name, true}), "Name  \u25B2");
  EXPECT_EQ(header_label_text(SortKey::size, {SortKey::size, false}), "Size  \u25BC");
  EXPECT_EQ(header_label_text(SortKey::path, {SortKey::name, true}), "Path");
  for (SortKey k : column_order(false))
    EXPECT_EQ(header_label_text(k, {SortKey::extension, true}).find("\u25B2"), std::string::npos);
  EXPECT_EQ(header_hover_text(SortKey::date_modified), "Sort by Date Modified; click again to reverse");
}

TEST(HeaderRule, ArabicLabelsKeepTheArrowAfterTheText) {
  testing::LanguageScope arabic(UiLanguage::arabic);
  std::string label = header_label_text(SortKey::name, {SortKey::name, true});
  EXPECT_EQ(label, "\u0627\u0644\u0627\u0633\u0645  \u25B2");  // "الاسم" then the arrow, in reading order
  EXPECT_EQ(header_hover_text(SortKey::name).find("Sort by"), std::string::npos);
}

TEST(TableColumns, LeftToRightKeepsItsWidths) {
  ColumnsLayout l = layout_columns(ColumnWidths{}, false, 1000.0f);
  EXPECT_EQ(l.columns[0].key, SortKey::name);
  EXPECT_EQ(l.columns[3].key, SortKey::date_modified);
  EXPECT_FLOAT_EQ(l.columns[1].left, 256.0f);
  EXPECT_FLOAT_EQ(l.columns[3].right, 761.0f);
  EXPECT_FLOAT_EQ(l.width, 1000.0f);  // the rest of the row stays empty
  ASSERT_EQ(l.border_count, 4);
  EXPECT_EQ(l.borders[1].column, SortKey::path);
  EXPECT_TRUE(l.borders[1].widens_rightwards);
  // Too narrow a width counts as the minimum; a drag never goes below it.
  ColumnWidths narrow;
  narrow.size = 10.0f;
  EXPECT_FLOAT_EQ(layout_columns(narrow, false, 100.0f).columns[2].right - 512.0f, 50.0f);
  EXPECT_FLOAT_EQ(dragged_column_width(l.borders[3], 153.0f, -100.0f, false), 120.0f);
  EXPECT_FLOAT_EQ(dragged_column_width(l.borders[0], 256.0f, 44.0f, false), 300.0f);
}

TEST(TableColumns, RightToLeftReadsDateSizePathNameWithPathTakingTheRest) {
  ColumnsLayout l = layout_columns(ColumnWidths{}, true, 1000.0f);
  EXPECT_EQ(l.columns[0].key, SortKey::date_modified);
  EXPECT_EQ(l.columns[1].key, SortKey::size);
  EXPECT_EQ(l.columns[2].key, SortKey::path);
  EXPECT_EQ(l.columns[3].key, SortKey::name);
  EXPECT_FLOAT_EQ(l.columns[2].right - l.columns[2].left, 1000.0f - 153.0f - 96.0f - 256.0f);
  EXPECT_FLOAT_EQ(l.columns[3].right, 1000.0f);
  // Narrow window: Path keeps 256 px and the table grows past the window.
  ColumnsLayout narrow = layout_columns(ColumnWidths{}, true, 600.0f);
  EXPECT_FLOAT_EQ(narrow.columns[2].right - narrow.columns[2].left, 256.0f);
  EXPECT_FLOAT_EQ(narrow.width, 761.0f);
  // Borders beside Path resize the column on their other side.
  ASSERT_EQ(l.border_count, 3);
  EXPECT_EQ(l.borders[0].column, SortKey::date_modified);
  EXPECT_EQ(l.borders[1].column, SortKey::size);
  EXPECT_EQ(l.borders[2].column, SortKey::name);
  EXPECT_FALSE(l.borders[2].widens_rightwards);
  EXPECT_FLOAT_EQ(dragged_column_width(l.borders[2], 256.0f, -40.0f, true), 296.0f);
}

TEST(TableColumns, WidthsAreKeptPerDirection) {
  TableColumnWidths widths;
  widths.in(true).set(SortKey::name, 300.0f);
  EXPECT_FLOAT_EQ(widths.in(false).get(SortKey::name), 256.0f);
  EXPECT_FLOAT_EQ(widths.in(true).get(SortKey::name), 300.0f);
  EXPECT_FLOAT_EQ(column_min_width(SortKey::path, true), 256.0f);
  EXPECT_FLOAT_EQ(column_min_width(SortKey::path, false), 80.0f);
}

// A table 761 px wide in a view of 600: 161 px can be scrolled away. The
// scroll counts from the reading start; the screen and the scrollbar count
// from the left.
TEST(TableColumns, HorizontalScrollStartsAtTheReadingStart) {
  struct Case {
    bool rtl;
    float from_start;
    float origin;  // screen x of the table's left edge in a view at x = 100
  };
  const Case cases[] = {
      {false, 0.0f, 100.0f},    {false, 61.0f, 39.0f},  {false, 500.0f, -61.0f},  // clamped to the end
      {true, 0.0f, -61.0f},     {true, 61.0f, 0.0f},    {true, 161.0f, 100.0f},
      {true, -5.0f, -61.0f},    // clamped to the start
  };
  const ColumnsLayout narrow = layout_columns(ColumnWidths{}, true, 600.0f);
  const float max_scroll = narrow.width - 600.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.rtl ? "rtl " : "ltr ") << c.from_start);
    EXPECT_FLOAT_EQ(columns_origin_x(100.0f, max_scroll, c.from_start, c.rtl), c.origin);
    // The scrollbar's value and back.
    const float bar = scroll_from_left(c.from_start, max_scroll, c.rtl);
    EXPECT_FLOAT_EQ(scroll_from_left(bar, max_scroll, c.rtl), std::clamp(c.from_start, 0.0f, max_scroll));
  }
  // Scrolled to its start, a right-to-left table shows Name whole at the
  // view's right edge.
  const float origin = columns_origin_x(100.0f, max_scroll, 0.0f, true);
  EXPECT_FLOAT_EQ(origin + narrow.columns[3].right, 700.0f);
  // A table that fits does not scroll in either direction.
  EXPECT_FLOAT_EQ(columns_origin_x(100.0f, 0.0f, 50.0f, true), 100.0f);
  EXPECT_FLOAT_EQ(columns_origin_x(100.0f, 0.0f, 50.0f, false), 100.0f);
}

}  // namespace
}  // namespace nv
