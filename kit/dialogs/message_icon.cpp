/*
 * Builds the message icons as lists of simple shapes and paints those lists. message_icon_shapes
 * describes each icon in fractions of its square, uses round_polygon_corners and
 * round_polyline_shapes for the soft outlines, and returns the shapes in painting order.
 * paint_icon_shapes turns each shape into one draw list call, and message_icon_widget reserves the
 * space in a window and runs the whole path. Nothing is cached, so the shapes are built anew for
 * every painting.
 */
#include "kit/dialogs/message_icon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nv::kit {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);

constexpr ImU32 rgb(int r, int g, int b) { return IM_COL32(r, g, b, 255); }

ImVec2 add(ImVec2 a, ImVec2 b) { return {a.x + b.x, a.y + b.y}; }
ImVec2 sub(ImVec2 a, ImVec2 b) { return {a.x - b.x, a.y - b.y}; }
ImVec2 mul(ImVec2 a, float k) { return {a.x * k, a.y * k}; }
float length(ImVec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// Maps icon coordinates (fractions of the side) into the painted square.
struct Square {
  ImVec2 origin;
  float side;
  // In a square of side 44, at(0.5, 0.29) lies 22 right of and 12.76 below the origin.
  ImVec2 at(float a, float b) const { return {origin.x + a * side, origin.y + b * side}; }
  float len(float k) const { return k * side; }
};

void append(std::vector<IconShape>& out, std::vector<IconShape> more) {
  for (auto& s : more) out.push_back(std::move(s));
}

}  // namespace

const char* message_icon_label(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return "Information";
    case MessageIcon::Warning: return "Warning";
    case MessageIcon::Error: return "Error";
    case MessageIcon::Question: return "Question";
    case MessageIcon::Success: return "Success";
    case MessageIcon::AppBadge: return "App badge";
  }
  return "Information";
}

std::vector<ImVec2> round_polygon_corners(std::span<const ImVec2> polygon, int segments, float radius) {
  std::vector<ImVec2> out;
  // Written as !(radius > 0) so that a NaN radius also returns the polygon unchanged.
  if (polygon.size() < 3 || !(radius > 0.0f) || segments < 1) return {polygon.begin(), polygon.end()};
  constexpr float kTinyEdge = 1.1920929e-7f;  // 2^-23
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const ImVec2 p = polygon[i];
    // The index wraps round, so the first and last points are neighbours.
    const ImVec2 to_a = sub(polygon[(i + n - 1) % n], p);
    const ImVec2 to_c = sub(polygon[(i + 1) % n], p);
    const float len_a = length(to_a);
    const float len_c = length(to_c);
    // A repeated point has no direction, and the division below would be by zero.
    if (len_a <= kTinyEdge || len_c <= kTinyEdge) {
      out.push_back(p);
      continue;
    }
    const ImVec2 u = mul(to_a, 1.0f / len_a);
    const ImVec2 v = mul(to_c, 1.0f / len_c);
    // Half the angle between the two edges. Rounding can push the product of two unit vectors
    // slightly past 1, where acos gives NaN, hence the clamp.
    const float h = std::acos(std::clamp(u.x * v.x + u.y * v.y, -1.0f, 1.0f)) / 2.0f;
    // Near 0 the edges fold back on each other and near a right angle they form a straight line;
    // the tangent then tends to zero or to infinity, and no useful arc exists.
    if (h <= 0.0001f || kPi / 2.0f - h <= 0.0001f) {
      out.push_back(p);
      continue;
    }
    // Distance from the corner to where the arc touches each edge. A square corner has h = 45
    // degrees and tangent 1, so radius 10 gives 10, but edges of 12 cut it to 6.
    const float d = std::min({radius / std::tan(h), len_a / 2.0f, len_c / 2.0f});
    // The radius that fits the shortened distance, so the arc still meets both edges smoothly; in
    // the example it is 6 as well.
    const float rho = d * std::tan(h);
    ImVec2 bisector = add(u, v);
    const float bisector_len = length(bisector);
    if (bisector_len != 0.0f) bisector = mul(bisector, 1.0f / bisector_len);
    // The centre lies on the bisector at rho / sin(h) from the corner: 6 / 0.707, about 8.49, in
    // the example.
    const ImVec2 m = add(p, mul(bisector, rho / std::sin(h)));
    const ImVec2 t1 = add(p, mul(u, d));
    const ImVec2 t2 = add(p, mul(v, d));
    const float a1 = std::atan2(t1.y - m.y, t1.x - m.x);
    const float a2 = std::atan2(t2.y - m.y, t2.x - m.x);
    // Brought into the range above -pi up to pi, so the arc takes the short way round. From 170 to
    // -170 degrees the difference is -340, which becomes 20.
    float sweep = a2 - a1;
    while (sweep > kPi) sweep -= 2.0f * kPi;
    while (sweep <= -kPi) sweep += 2.0f * kPi;
    // Both ends are included, so 8 segments give 9 points per corner and a triangle becomes 27
    // points.
    for (int k = 0; k <= segments; ++k) {
      const float a = a1 + sweep * static_cast<float>(k) / static_cast<float>(segments);
      out.push_back({m.x + rho * std::cos(a), m.y + rho * std::sin(a)});
    }
  }
  return out;
}

// A single point gives no path but still a disc, so it shows as a dot. A width of 0 or less gives
// an empty list.
std::vector<IconShape> round_polyline_shapes(std::span<const ImVec2> points, ImU32 colour, float width) {
  std::vector<IconShape> out;
  if (points.size() >= 2 && width > 0.0f) out.push_back(IconStroke{{points.begin(), points.end()}, width, colour});
  if (width > 0.0f)
    for (const ImVec2& p : points) out.push_back(IconDisc{p, width / 2.0f, colour});
  return out;
}

std::uint8_t whole_corner_radius(float radius) {
  const float r = std::round(radius);  // halves away from zero
  // Also catches NaN, which must not reach the cast below.
  if (!(r > 0.0f)) return 0;
  return static_cast<std::uint8_t>(std::min(r, 255.0f));
}

std::vector<IconShape> message_icon_shapes(ImVec2 rect_min, ImVec2 rect_max, MessageIcon icon) {
  const float s = std::min(rect_max.x - rect_min.x, rect_max.y - rect_min.y);
  // The first test rejects NaN as well as empty or inverted rectangles, the second an infinite
  // side.
  if (!(s > 0.0f) || !std::isfinite(s)) return {};
  const ImVec2 centre{(rect_min.x + rect_max.x) * 0.5f, (rect_min.y + rect_max.y) * 0.5f};
  // The square is centred: in a rectangle of 60 by 44 it starts 8 from the left edge.
  const Square q{{centre.x - s * 0.5f, centre.y - s * 0.5f}, s};

  std::vector<IconShape> out;
  // Takes the width as a fraction of the side, like the coordinates, so strokes scale with the
  // icon.
  auto line = [&](std::vector<ImVec2> pts, float width, ImU32 colour) {
    append(out, round_polyline_shapes(pts, colour, q.len(width)));
  };
  switch (icon) {
    case MessageIcon::Information:
      out.push_back(IconDisc{q.at(0.5f, 0.5f), q.len(0.46f), rgb(2, 132, 199)});
      out.push_back(IconDisc{q.at(0.5f, 0.29f), q.len(0.068f), kWhite});
      line({q.at(0.5f, 0.42f), q.at(0.5f, 0.75f)}, 0.112f, kWhite);
      break;
    case MessageIcon::Warning: {
      const ImVec2 triangle[] = {q.at(0.5f, 0.05f), q.at(0.97f, 0.9f), q.at(0.03f, 0.9f)};
      out.push_back(IconPolygon{round_polygon_corners(triangle, 8, q.len(0.1f)), rgb(245, 158, 11)});
      line({q.at(0.5f, 0.36f), q.at(0.5f, 0.62f)}, 0.1f, rgb(30, 41, 59));
      out.push_back(IconDisc{q.at(0.5f, 0.75f), q.len(0.058f), rgb(30, 41, 59)});
      break;
    }
    case MessageIcon::Error: {
      std::vector<ImVec2> octagon;
      for (int k = 0; k < 8; ++k) {
        // The start at 22.5 degrees puts two corners at equal height at the top and at the bottom,
        // so the octagon rests on a flat side.
        const float theta = static_cast<float>(k) * 2.0f * kPi / 8.0f + kPi / 8.0f;
        octagon.push_back(q.at(0.5f + 0.48f * std::cos(theta), 0.5f + 0.48f * std::sin(theta)));
      }
      out.push_back(IconPolygon{round_polygon_corners(octagon, 4, q.len(0.07f)), rgb(236, 41, 56)});
      line({q.at(0.335f, 0.335f), q.at(0.665f, 0.665f)}, 0.115f, kWhite);
      line({q.at(0.665f, 0.335f), q.at(0.335f, 0.665f)}, 0.115f, kWhite);
      break;
    }
    case MessageIcon::Question: {
      out.push_back(IconDisc{q.at(0.5f, 0.5f), q.len(0.46f), rgb(79, 70, 229)});
      std::vector<ImVec2> hook;
      for (int k = 0; k <= 18; ++k) {
        // The 18 steps add up to 205 degrees, from 200 to 405. Since y grows downwards, the arc
        // starts at the left, passes over the top and ends at the lower right; the two points
        // after the loop lead it to the middle and down as the stem.
        const float degrees = 200.0f + static_cast<float>(k) * 11.388889f;
        const float a = degrees * kPi / 180.0f;
        hook.push_back(q.at(0.5f + 0.145f * std::cos(a), 0.39f + 0.145f * std::sin(a)));
      }
      hook.push_back(q.at(0.5f, 0.585f));
      hook.push_back(q.at(0.5f, 0.615f));
      line(std::move(hook), 0.105f, kWhite);
      out.push_back(IconDisc{q.at(0.5f, 0.755f), q.len(0.064f), kWhite});
      break;
    }
    case MessageIcon::Success:
      out.push_back(IconDisc{q.at(0.5f, 0.5f), q.len(0.46f), rgb(21, 163, 71)});
      line({q.at(0.285f, 0.525f), q.at(0.44f, 0.675f), q.at(0.725f, 0.365f)}, 0.115f, kWhite);
      break;
    case MessageIcon::AppBadge: {
      // Both radii are made whole: at a side of 44 the badge gets 9.625, rounded to 10, and the
      // bars 2.31, rounded to 2.
      const float badge = whole_corner_radius(0.21875f * s);
      const float bar = whole_corner_radius(0.0525f * s);
      out.push_back(IconRoundedRect{q.at(0.0f, 0.0f), q.at(1.0f, 1.0f), badge, rgb(2, 132, 199)});
      out.push_back(IconRoundedRect{q.at(0.3425f, 0.2f), q.at(0.4475f, 0.8f), bar, kWhite});
      // Mirrors the first bar about the middle: each one starts 0.0525 from it.
      out.push_back(IconRoundedRect{q.at(0.5525f, 0.2f), q.at(0.6575f, 0.8f), bar, kWhite});
      out.push_back(IconDisc{q.at(0.8f, 0.22f), q.len(0.065f), rgb(251, 191, 36)});
      break;
    }
  }
  // A value outside the enumerators matches no case and gives an empty list.
  return out;
}

// Paints in list order, so later shapes cover earlier ones.
void paint_icon_shapes(ImDrawList* painter, std::span<const IconShape> shapes) {
  for (const IconShape& shape : shapes) {
    if (const auto* d = std::get_if<IconDisc>(&shape)) {
      if (d->radius > 0.0f) painter->AddCircleFilled(d->centre, d->radius, d->colour);
    } else if (const auto* p = std::get_if<IconPolygon>(&shape)) {
      // The call expects a convex outline; the triangle and the octagon are convex and stay so
      // when their corners are rounded.
      painter->AddConvexPolyFilled(p->points.data(), static_cast<int>(p->points.size()), p->colour);
    } else if (const auto* r = std::get_if<IconRoundedRect>(&shape)) {
      painter->AddRectFilled(r->min, r->max, r->colour, r->rounding);
    } else if (const auto* l = std::get_if<IconStroke>(&shape)) {
      // Without the closed flag the last point is not joined to the first.
      painter->AddPolyline(l->points.data(), static_cast<int>(l->points.size()), l->colour, ImDrawFlags_None,
                           l->width);
    }
  }
}

void paint_message_icon(ImDrawList* painter, ImVec2 rect_min, ImVec2 rect_max, MessageIcon icon) {
  paint_icon_shapes(painter, message_icon_shapes(rect_min, rect_max, icon));
}

void stroke_round_polyline(ImDrawList* painter, std::span<const ImVec2> points, ImU32 colour, float width) {
  paint_icon_shapes(painter, round_polyline_shapes(points, colour, width));
}

bool message_icon_widget(MessageIcon icon, float size) {
  // Dummy then never gets a negative size, and at 0 message_icon_shapes returns no shapes.
  const float side = std::max(size, 0.0f);
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(side, side));
  // Asks about the last item submitted, so it has to follow the Dummy before any other item.
  const bool hovered = ImGui::IsItemHovered();
  // The toolkit has no accessibility output to report the label to; it is
  // kept with the icon for the day it has.
  if (ImGui::IsItemVisible()) paint_message_icon(ImGui::GetWindowDrawList(), min, {min.x + side, min.y + side}, icon);
  return hovered;
}

}  // namespace nv::kit
