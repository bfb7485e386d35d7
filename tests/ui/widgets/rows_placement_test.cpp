/*
 * Checks the arithmetic that places items in rows, wrapped rows and scopes, with plain numbers and
 * no ImGui. For each item the placer is first asked for a corner with place and then told the real
 * size with placed; this order matters, as the next corner builds on the size reported. Some tests
 * pass exact sizes, others start from the memory of an earlier frame and see whether another frame
 * is needed.
 */
#include "ui/widgets/rows_placement.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

// An area 200 wide, from x 100 to 300, starting at y 50; the expected corners below all derive
// from these numbers.
FlowFrame frame(FlowKind kind, bool rtl) {
  FlowFrame f;
  f.kind = kind;
  f.right_to_left = rtl;
  f.left = 100;
  f.right = 300;
  f.top = 50;
  f.spacing_x = 6;
  f.spacing_y = 2;
  f.min_line_height = 20;
  return f;
}

// Places items of the given sizes with exact sizes; returns their corners.
std::vector<Point2> place_all(FlowPlacer& p, const std::vector<Size2>& sizes) {
  std::vector<Point2> out;
  for (Size2 s : sizes) {
    out.push_back(p.place(s));
    p.placed(s);
  }
  return out;
}

TEST(FlowPlacer, LeftToRightRow) {
  FlowPlacer p(frame(FlowKind::kRow, false), {}, true);
  auto at = place_all(p, {{40, 20}, {30, 10}});
  // The second item starts at 100 + 40 + 6 = 146, and at 50 + (20 - 10) / 2 = 55.
  EXPECT_EQ(at[0], (Point2{100, 50}));
  EXPECT_EQ(at[1], (Point2{146, 55}));  // centred on the 20-point line
}

TEST(FlowPlacer, RightToLeftRowStartsAtTheRightEdge) {
  FlowPlacer p(frame(FlowKind::kRow, true), {}, true);
  auto at = place_all(p, {{40, 20}, {30, 20}});
  EXPECT_EQ(at[0], (Point2{260, 50}));
  // Right to left, corners are still left edges: 300 - 40 = 260, then 260 - 6 - 30 = 224.
  EXPECT_EQ(at[1], (Point2{224, 50}));
  EXPECT_EQ(p.used_min_x(), 224);
  EXPECT_EQ(p.used_max_x(), 300);
}

TEST(FlowPlacer, RowDoesNotWrapButWrappedRowDoes) {
  std::vector<Size2> sizes{{120, 20}, {120, 20}};
  FlowPlacer row(frame(FlowKind::kRow, false), {}, true);
  auto r = place_all(row, sizes);
  EXPECT_EQ(r[1].y, 50);
  // The second item ends at 100 + 120 + 6 + 120 = 346.
  EXPECT_GT(row.used_max_x(), 300);  // runs past the offered width

  for (bool rtl : {false, true}) {
    FlowPlacer wrapped(frame(FlowKind::kWrappedRow, rtl), {}, true);
    auto w = place_all(wrapped, sizes);
    EXPECT_EQ(w[1].y, 50 + 20 + 2);
    // The next line starts again at the starting edge.
    EXPECT_EQ(w[1].x, rtl ? 300 - 120 : 100);
    EXPECT_EQ(wrapped.used_bottom(), 50 + 20 + 2 + 20);
  }
}

TEST(FlowPlacer, DifferentHeightsShareACentreLine) {
  // Heights are known from the previous frame's memory.
  FlowMemory last{{{40, 30}, {30, 10}}, {30}};
  FlowPlacer p(frame(FlowKind::kRow, true), last, false);
  auto a = p.place(p.planned_size());
  p.placed({40, 30});
  auto b = p.place(p.planned_size());
  p.placed({30, 10});
  // The remembered line height is 30, so the tall item sits at y 50 and the short one at 60; both
  // centres are at 65.
  EXPECT_EQ(a.y + 30 / 2.0f, b.y + 10 / 2.0f);
  EXPECT_FALSE(p.changed());
}

TEST(FlowPlacer, ChangedSizeAsksForAnotherFrame) {
  FlowMemory last{{{40, 20}}, {20}};
  FlowPlacer p(frame(FlowKind::kRow, true), last, false);
  Point2 at = p.place(p.planned_size());
  // Placed by the remembered width, 300 - 40; the real width of 50 then differs, which sets
  // changed.
  EXPECT_EQ(at.x, 260);
  p.placed({50, 20});
  EXPECT_TRUE(p.changed());
  // Next frame with the new memory the item sits right.
  FlowPlacer q(frame(FlowKind::kRow, true), p.memory(), false);
  EXPECT_EQ(q.place(q.planned_size()).x, 250);
  q.placed({50, 20});
  EXPECT_FALSE(q.changed());
}

TEST(FlowPlacer, ScopeAlignsToTheStartingEdge) {
  for (bool rtl : {false, true}) {
    FlowPlacer p(frame(FlowKind::kScope, rtl), {}, true);
    auto at = place_all(p, {{50, 14}, {80, 20}});
    EXPECT_EQ(at[0], (Point2{rtl ? 250.0f : 100.0f, 50}));
    // Items stack: 50 + 14 + 2 = 66, and the bottom is 66 + 20 = 86.
    EXPECT_EQ(at[1], (Point2{rtl ? 220.0f : 100.0f, 66}));
    EXPECT_EQ(p.used_bottom(), 86);
  }
}

}  // namespace
}  // namespace nv
