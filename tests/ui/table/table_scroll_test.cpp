/*
 * Checks the scroll arithmetic of a table whose rows are all 22 px high. A position is a first row
 * plus a pixel offset into it, so precision doesn't depend on how many rows lie above. Wheel
 * steps, fractions, thumb positions and bring-into-view requests must all stop at the same end,
 * the one scroll_limit gives. Drawing and hit testing then start from that position, and the tests
 * compare them with each other.
 */
#include "ui/table/table_scroll.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

constexpr float kView = 517.0f;  // 23 whole rows and 11 px

TEST(TableScroll, LastOfTenMillionRowsIsReachableAtItsExactPlace) {
  const RowIndex rows = 10'000'000;
  TableScroll end = scroll_limit(rows, kView);
  // 24 rows take 528 px, 11 more than the view, so the first of the last 24 rows is cut by 11 px.
  EXPECT_EQ(end, (TableScroll{rows - 24, 11.0f}));
  VisibleRows v = visible_rows(end, rows, kView);
  EXPECT_EQ(v.end, rows);
  // Row k is drawn at first_top + (k - first) * 22: the last row's bottom is
  // exactly the body's bottom, as for a table of 24 rows.
  float last_top = v.first_top + static_cast<float>(rows - 1 - v.first) * kTableRowHeight;
  EXPECT_FLOAT_EQ(last_top + kTableRowHeight, kView);
  // Exact equality holds because first_top comes from the offset alone, not from the row count.
  EXPECT_EQ(visible_rows(scroll_limit(24, kView), 24, kView).first_top, v.first_top);

  // Every way of getting there agrees.
  EXPECT_EQ(scroll_at_fraction(1.0, rows, kView), end);
  EXPECT_EQ(scroll_by(TableScroll{}, 1e12, rows, kView), end);
  EXPECT_EQ(bring_row_into_view(TableScroll{}, rows - 1, rows, kView), end);
  EXPECT_EQ(bring_row_into_view(TableScroll{}, rows + 500, rows, kView), end);  // past the last: the last
  RowIndex hit = 0;
  // The lowest pixel is 516; with the offset of 11 that is 527 px below the top of the first row,
  // still inside its 24th row.
  ASSERT_TRUE(row_at(end, rows, kView, kView - 1.0f, &hit));
  EXPECT_EQ(hit, rows - 1);
}

TEST(TableScroll, OnePixelStepsAtTheFarEndOfTwentyMillionRows) {
  // Where a float position would move in steps of 32 px, each pixel counts.
  const RowIndex rows = 20'000'000;
  TableScroll s{19'000'000, 0};
  for (int i = 1; i <= 30; ++i) {
    s = scroll_by(s, 1.0, rows, kView);
    // The offset carries into the row at 22: step 22 gives the next row at offset 0, step 30 that
    // row at offset 8.
    EXPECT_EQ(s.first_row, 19'000'000u + static_cast<RowIndex>(i / 22)) << i;
    EXPECT_FLOAT_EQ(s.offset, static_cast<float>(i % 22)) << i;
  }
  // Going back must borrow across the same row boundary and leave no remainder.
  s = scroll_by(s, -30.0, rows, kView);
  EXPECT_EQ(s, (TableScroll{19'000'000, 0}));
}

TEST(TableScroll, ClampsAtBothEnds) {
  EXPECT_EQ(scroll_by(TableScroll{2, 5}, -1000, 100, kView), TableScroll{});
  EXPECT_EQ(clamp_scroll(TableScroll{99, 0}, 100, kView), scroll_limit(100, kView));
  EXPECT_EQ(scroll_limit(23, kView), TableScroll{});  // 23 rows fit whole
  EXPECT_EQ(scroll_limit(24, kView), (TableScroll{0, 11.0f}));
  EXPECT_EQ(scroll_limit(0, kView), TableScroll{});
  EXPECT_EQ(scroll_limit(30, 440.0f), (TableScroll{10, 0}));  // exactly 20 rows fit
  // An offset of a whole row or more is dropped, not carried on into row 6.
  EXPECT_EQ(clamp_scroll(TableScroll{5, 40.0f}, 100, kView), (TableScroll{5, 0}));  // a bad offset
}

TEST(TableScroll, BringRowIntoView) {
  const RowIndex rows = 1000;
  struct Case {
    const char* what;
    TableScroll from;
    RowIndex row;
    TableScroll want;
  };
  // The row moves by the least that shows it whole. Row 500 ends at 501 * 22 = 11022 px; less 517
  // that is 10505, or row 477 plus 11 px.
  const Case cases[] = {
      {"already whole in view", {100, 0}, 110, {100, 0}},
      {"last whole row stays", {100, 0}, 122, {100, 0}},
      {"partly hidden at the bottom", {100, 0}, 123, {100, 11.0f}},
      {"below", {100, 0}, 500, {477, 11.0f}},
      {"above", {100, 0}, 40, {40, 0}},
      {"top row partly hidden", {100, 5.0f}, 100, {100, 0}},
      {"bottom row with the top row scrolled", {100, 11.0f}, 123, {100, 11.0f}},
  };
  for (const Case& c : cases) EXPECT_EQ(bring_row_into_view(c.from, c.row, rows, kView), c.want) << c.what;
  EXPECT_EQ(bring_row_into_view(TableScroll{}, 5, 0, kView), TableScroll{});  // no rows
}

TEST(TableScroll, VisibleRowsAndHits) {
  VisibleRows v = visible_rows(TableScroll{10, 5.0f}, 1000, kView);
  EXPECT_EQ(v, (VisibleRows{10, 34, -5.0f}));  // (5 + 517) / 22 rounded up = 24 rows
  EXPECT_EQ(visible_rows(TableScroll{}, 3, kView), (VisibleRows{0, 3, 0}));
  EXPECT_EQ(visible_rows(TableScroll{}, 0, kView), (VisibleRows{0, 0, 0}));
  RowIndex row = 0;
  EXPECT_TRUE(row_at(TableScroll{10, 5.0f}, 1000, kView, 0.0f, &row));
  EXPECT_EQ(row, 10u);
  // 17 px plus the offset of 5 is exactly 22, the first pixel of the next row.
  EXPECT_TRUE(row_at(TableScroll{10, 5.0f}, 1000, kView, 17.0f, &row));
  EXPECT_EQ(row, 11u);
  EXPECT_FALSE(row_at(TableScroll{}, 3, kView, 70.0f, &row));  // below the last row
  EXPECT_FALSE(row_at(TableScroll{}, 3, kView, -1.0f, &row));
}

TEST(TableScroll, ThumbFollowsThePositionAndBack) {
  const RowIndex rows = 10'000'000;
  const float track = 500.0f;
  ScrollThumb top = scroll_thumb(TableScroll{}, rows, kView, track, 20.0f);
  EXPECT_EQ(top, (ScrollThumb{0, 20.0f}));  // the minimum length
  ScrollThumb end = scroll_thumb(scroll_limit(rows, kView), rows, kView, track, 20.0f);
  // The thumb's top travels the track less its own length: 500 - 20 = 480.
  EXPECT_FLOAT_EQ(end.top, 480.0f);
  EXPECT_EQ(scroll_for_thumb(480.0f, rows, kView, track, 20.0f), scroll_limit(rows, kView));
  EXPECT_EQ(scroll_for_thumb(-50.0f, rows, kView, track, 20.0f), TableScroll{});
  TableScroll middle = scroll_for_thumb(240.0f, rows, kView, track, 20.0f);
  // Half the scroll range lies about 12 rows before rows / 2, since the view's height is taken off
  // first.
  EXPECT_NEAR(static_cast<double>(middle.first_row), rows / 2.0, 30.0);
  EXPECT_FLOAT_EQ(scroll_thumb(middle, rows, kView, track, 20.0f).top, 240.0f);
  // Every row in view: the thumb fills the track.
  EXPECT_EQ(scroll_thumb(TableScroll{}, 5, kView, track, 20.0f), (ScrollThumb{0, track}));
  // A page counts whole rows only, but at least one, so paging still moves in a tiny view.
  EXPECT_DOUBLE_EQ(page_height(kView), 23 * 22.0);
  EXPECT_DOUBLE_EQ(page_height(10.0f), 22.0);
}

}  // namespace
}  // namespace nv
