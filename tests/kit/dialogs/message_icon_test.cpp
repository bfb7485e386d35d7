/*
 * Checks message box icons as lists of geometric shapes, so no context, window or pixels are
 * needed. The lower-level helpers come first: corner rounding, polylines with round ends, and
 * whole-number radii. Whole icons follow, built from a rectangle and an icon value, and are judged
 * by the kind, order, position and colour of their shapes. List order is paint order, so index 0
 * is the background. Expected numbers are mostly a fraction of the icon's side times that side, 44
 * or 100.
 */
#include "kit/dialogs/message_icon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace nv::kit {
namespace {

// Positions that come out of trigonometry are checked by their distance from a known centre, which
// spares each test from repeating the angles.
float dist(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Picks one shape type out of the mixed list and keeps paint order, so rects[0] is the first
// rectangle painted. The elements are copied, which lets callers pass a temporary shape list and
// keep the result.
template <class T>
std::vector<T> all_of_kind(const std::vector<IconShape>& shapes) {
  std::vector<T> out;
  for (const auto& s : shapes)
    if (const T* t = std::get_if<T>(&s)) out.push_back(*t);
  return out;
}

TEST(MessageIconLabel, NamesEveryIcon) {
  EXPECT_STREQ(message_icon_label(MessageIcon::Information), "Information");
  EXPECT_STREQ(message_icon_label(MessageIcon::AppBadge), "App badge");
  EXPECT_STREQ(message_icon_label(MessageIcon::Success), "Success");
}

TEST(RoundPolygonCorners, SquareCornerBecomesAQuarterArc) {
  const ImVec2 square[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  auto out = round_polygon_corners(square, 4, 10.0f);
  // Each rounded corner yields segments + 1 points, since both tangent points are included: 4
  // corners of 4 segments give 4 * 5 = 20. Points 0 to 4 belong to the first corner.
  ASSERT_EQ(out.size(), 20u);
  // First corner (0,0): arc centre (10,10), radius 10, from the tangent point
  // towards the previous corner to the one towards the next.
  EXPECT_NEAR(out[0].x, 0.0f, 1e-4);
  EXPECT_NEAR(out[0].y, 10.0f, 1e-4);
  EXPECT_NEAR(out[4].x, 10.0f, 1e-4);
  EXPECT_NEAR(out[4].y, 0.0f, 1e-4);
  for (int k = 0; k <= 4; ++k) EXPECT_NEAR(dist(out[k], {10, 10}), 10.0f, 1e-3) << k;
  // The arc bulges towards the corner, never past it.
  EXPECT_NEAR(out[2].x, 10.0f - 10.0f / std::numbers::sqrt2_v<float>, 1e-3);
}

TEST(RoundPolygonCorners, TangentDistanceNeverPassesHalfAnEdge) {
  const ImVec2 thin[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  auto out = round_polygon_corners(thin, 2, 50.0f);  // asks far more than the edges allow
  ASSERT_EQ(out.size(), 12u);
  EXPECT_NEAR(out[0].y, 5.0f, 1e-4);  // d = min(50, 5, 5)
  // Corner 0 ends at (5,0), and corner 1, at (10,0), begins 5 back along the same edge, also at
  // (5,0). Without the limit of half an edge the two arcs would cross.
  EXPECT_NEAR(out[2].x, 5.0f, 1e-4);
  // Neighbouring arcs meet at the edge's middle instead of overlapping.
  EXPECT_NEAR(dist(out[2], out[3]), 0.0f, 1e-4);
}

TEST(RoundPolygonCorners, DegenerateCornersStay) {
  // (50,0) lies on the straight line from (0,0) to (100,0); (100,100) repeats.
  const ImVec2 poly[] = {{0, 0}, {50, 0}, {100, 0}, {100, 100}, {100, 100}};
  auto out = round_polygon_corners(poly, 3, 5.0f);
  // In input order: the corners at (0,0) and (100,0) are rounded to 3 + 1 = 4 points each, while
  // the collinear point and both copies of (100,100) give one each. That makes 11 points, with the
  // single ones at indices 4, 9 and 10.
  ASSERT_EQ(out.size(), 4u + 1u + 4u + 1u + 1u);
  EXPECT_EQ(out[4].x, 50.0f);  // after the first corner's 4 points
  EXPECT_EQ(out[4].y, 0.0f);
  EXPECT_EQ(out[9].x, 100.0f);  // both copies of the repeated point kept
  EXPECT_EQ(out[9].y, 100.0f);
  EXPECT_EQ(out[10].x, 100.0f);
  EXPECT_EQ(out[10].y, 100.0f);
}

TEST(RoundPolygonCorners, SmallOrUnroundedPolygonsComeBackUnchanged) {
  const ImVec2 two[] = {{0, 0}, {1, 1}};
  // Two points enclose no corner, so the input comes back even though the radius is positive.
  EXPECT_EQ(round_polygon_corners(two, 4, 5.0f).size(), 2u);
  const ImVec2 tri[] = {{0, 0}, {10, 0}, {0, 10}};
  // Zero and negative radii both mean no rounding; a corner must not turn into five identical
  // points.
  for (float r : {0.0f, -1.0f}) {
    auto out = round_polygon_corners(tri, 4, r);
    ASSERT_EQ(out.size(), 3u) << r;
    EXPECT_EQ(out[1].x, 10.0f);
  }
}

TEST(RoundPolylineShapes, CapsAndJointsAreDiscs) {
  const ImVec2 pts[] = {{0, 0}, {10, 0}, {10, 10}};
  auto shapes = round_polyline_shapes(pts, 0xFFFFFFFF, 4.0f);
  // One stroke plus one disc per point, 1 + 3 = 4. The stroke comes first and each disc has half
  // its width as radius, so the discs fill the notch at the joint and round off the ends.
  ASSERT_EQ(shapes.size(), 4u);
  ASSERT_TRUE(std::holds_alternative<IconStroke>(shapes[0]));
  EXPECT_EQ(std::get<IconStroke>(shapes[0]).width, 4.0f);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(std::get<IconDisc>(shapes[i]).radius, 2.0f);
}

TEST(RoundPolylineShapes, OnePointIsOnlyADiscAndNoPointsNothing) {
  const ImVec2 one[] = {{3, 4}};
  auto shapes = round_polyline_shapes(one, 0xFFFFFFFF, 6.0f);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(std::get<IconDisc>(shapes[0]).radius, 3.0f);
  EXPECT_TRUE(round_polyline_shapes({}, 0xFFFFFFFF, 6.0f).empty());
  const ImVec2 two[] = {{0, 0}, {1, 0}};
  // A line of zero width gives an empty list, not a stroke with discs of radius 0.
  EXPECT_TRUE(round_polyline_shapes(two, 0xFFFFFFFF, 0.0f).empty());
}

TEST(WholeCornerRadius, RoundsHalvesAwayAndClamps) {
  struct Case {
    float in;
    // 2.5 goes up to 3 and 0.49 down to 0; results stay within 0 to 255. NaN needs its own answer
    // because converting it to int is undefined in C++.
    int want;
  } cases[] = {{9.625f, 10}, {2.31f, 2}, {2.5f, 3}, {0.49f, 0}, {-3.0f, 0}, {300.0f, 255}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(whole_corner_radius(c.in), c.want) << c.in;
}

TEST(MessageIconShapes, AppBadgeRadiiAt44) {
  auto shapes = message_icon_shapes({0, 0}, {44, 44}, MessageIcon::AppBadge);
  auto rects = all_of_kind<IconRoundedRect>(shapes);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].rounding, 10.0f);
  EXPECT_EQ(rects[1].rounding, 2.0f);
  EXPECT_EQ(rects[2].rounding, 2.0f);
  // The two inner rectangles mirror each other: 0.3425 + 0.6575 = 1, so the left edge at 15.07 and
  // the right edge at 28.93 are equally far from the sides.
  EXPECT_NEAR(rects[1].min.x, 0.3425f * 44, 1e-4);
  EXPECT_NEAR(rects[2].max.x, 0.6575f * 44, 1e-4);
  auto discs = all_of_kind<IconDisc>(shapes);
  ASSERT_EQ(discs.size(), 1u);
  EXPECT_EQ(discs[0].colour, IM_COL32(251, 191, 36, 255));
}

TEST(MessageIconShapes, WideRectangleCentresTheSquare) {
  auto shapes = message_icon_shapes({100, 50}, {160, 94}, MessageIcon::Information);
  auto discs = all_of_kind<IconDisc>(shapes);
  ASSERT_FALSE(discs.empty());
  // The rectangle is 60 by 44, so the icon uses the shorter side, 44, around the middle: (100 +
  // 160) / 2 = 130 and (50 + 94) / 2 = 72.
  EXPECT_NEAR(discs[0].centre.x, 130.0f, 1e-4);
  EXPECT_NEAR(discs[0].centre.y, 72.0f, 1e-4);
  EXPECT_NEAR(discs[0].radius, 0.46f * 44, 1e-4);
  // The badge fills exactly the centred square, 8 free on either side.
  auto badge = all_of_kind<IconRoundedRect>(message_icon_shapes({100, 50}, {160, 94}, MessageIcon::AppBadge));
  EXPECT_EQ(badge[0].min.x, 108.0f);
  EXPECT_EQ(badge[0].max.x, 152.0f);
  EXPECT_EQ(badge[0].min.y, 50.0f);
}

TEST(MessageIconShapes, UnusableRectanglesPaintNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    ImVec2 min, max;
  } cases[] = {{{0, 0}, {0, 44}}, {{0, 0}, {44, -5}}, {{0, 0}, {inf, inf}}, {{0, 0}, {NAN, 44}}};
  // The cases are zero width, negative height, infinite size and NaN width. NaN is worth its own
  // case because every ordered comparison with it is false, so a plain "size <= 0" check would let
  // it through.
  for (const auto& c : cases)
    for (int i = 0; i <= 5; ++i)
      EXPECT_TRUE(message_icon_shapes(c.min, c.max, static_cast<MessageIcon>(i)).empty())
          << c.max.x << "x" << c.max.y << " icon " << i;
}

TEST(MessageIconShapes, EveryIconPaintsItsBackgroundFirst) {
  struct Case {
    MessageIcon icon;
    ImU32 background;
  } cases[] = {
      {MessageIcon::Information, IM_COL32(2, 132, 199, 255)}, {MessageIcon::Warning, IM_COL32(245, 158, 11, 255)},
      {MessageIcon::Error, IM_COL32(236, 41, 56, 255)},       {MessageIcon::Question, IM_COL32(79, 70, 229, 255)},
      {MessageIcon::Success, IM_COL32(21, 163, 71, 255)},     {MessageIcon::AppBadge, IM_COL32(2, 132, 199, 255)},
  };
  for (const auto& c : cases) {
    auto shapes = message_icon_shapes({0, 0}, {44, 44}, c.icon);
    ASSERT_FALSE(shapes.empty());
    // The visitor is generic, so every shape type in the variant must have a colour member for
    // this to build.
    ImU32 first = std::visit([](const auto& s) { return s.colour; }, shapes[0]);
    EXPECT_EQ(first, c.background) << message_icon_label(c.icon);
  }
}

TEST(MessageIconShapes, WarningTriangleIsRoundedWithinTheSquare) {
  auto polys = all_of_kind<IconPolygon>(message_icon_shapes({0, 0}, {44, 44}, MessageIcon::Warning));
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].points.size(), 27u);  // 3 corners of 8 segments
  // At side 44 the unrounded triangle spans x 1.32 to 41.36 and y 2.2 to 39.6. Rounding may only
  // cut inwards, so no point may leave that box.
  for (const ImVec2& p : polys[0].points) {
    EXPECT_GE(p.x, 0.03f * 44 - 1e-3);
    EXPECT_LE(p.x, 0.97f * 44 + 1e-3);
    EXPECT_GE(p.y, 0.05f * 44 - 1e-3);
    EXPECT_LE(p.y, 0.9f * 44 + 1e-3);
  }
  // The apex is cut off by the rounding.
  float top = 44;
  // y grows downwards, so the smallest y is the highest point. It has to lie more than 1 below the
  // sharp apex at 2.2.
  for (const ImVec2& p : polys[0].points) top = std::min(top, p.y);
  EXPECT_GT(top, 0.05f * 44 + 1.0f);
}

TEST(MessageIconShapes, ErrorOctagonAndCross) {
  auto shapes = message_icon_shapes({0, 0}, {100, 100}, MessageIcon::Error);
  auto polys = all_of_kind<IconPolygon>(shapes);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].points.size(), 40u);  // 8 corners of 4 segments
  // At side 100 the fractions read as percentages: the octagon must stay within 48 of the centre,
  // and rounding its corners can only bring points closer.
  for (const ImVec2& p : polys[0].points) EXPECT_LE(dist(p, {50, 50}), 48.0f + 1e-3);
  auto strokes = all_of_kind<IconStroke>(shapes);
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_NEAR(strokes[0].width, 11.5f, 1e-4);
  EXPECT_NEAR(strokes[1].points[0].x, 66.5f, 1e-4);
  EXPECT_EQ(all_of_kind<IconDisc>(shapes).size(), 4u);  // round caps at both ends of both lines
}

TEST(MessageIconShapes, QuestionHookFollowsItsCircle) {
  auto shapes = message_icon_shapes({0, 0}, {100, 100}, MessageIcon::Question);
  auto strokes = all_of_kind<IconStroke>(shapes);
  ASSERT_EQ(strokes.size(), 1u);
  ASSERT_EQ(strokes[0].points.size(), 21u);
  // The first 19 of the 21 points lie on the arc; the last two lead down from the hook and are
  // left out of the distance check.
  for (int k = 0; k < 19; ++k) EXPECT_NEAR(dist(strokes[0].points[k], {50, 39}), 14.5f, 1e-3) << k;
  // Starts left of the centre, slightly up; the hook's last arc point is at 405°.
  EXPECT_LT(strokes[0].points[0].x, 50.0f);
  EXPECT_LT(strokes[0].points[0].y, 39.0f);
  // 405° is one full turn plus 45°, hence the cosine of pi / 4: x is about 50 + 10.25 = 60.25.
  EXPECT_NEAR(strokes[0].points[18].x, 50 + 14.5f * std::cos(std::numbers::pi_v<float> / 4), 1e-2);
  EXPECT_NEAR(strokes[0].points[20].y, 61.5f, 1e-4);
}

}  // namespace
}  // namespace nv::kit
