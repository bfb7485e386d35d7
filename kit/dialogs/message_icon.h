#pragma once
// The drawn icons of the message box. They are not images: every frame each
// icon is painted from a few filled shapes and round-capped lines, scaled to
// the square it is given, so it stays sharp at any size.
//
// The geometry is plain data (`message_icon_shapes`), tested without a frame;
// painting only hands those shapes to the toolkit's draw list.
//
// Thread safety: the geometry functions are pure; painting and the widget are
// GUI-thread only, inside a frame.

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include <imgui.h>

namespace nv::kit {

enum class MessageIcon : std::uint8_t {
  Information = 0,
  Warning = 1,
  Error = 2,
  Question = 3,
  Success = 4,
  AppBadge = 5,
};

// "Information", "Warning", "Error", "Question", "Success", "App badge".
const char* message_icon_label(MessageIcon icon);

// Shapes an icon is made of. Colours are opaque.
struct IconDisc {
  ImVec2 centre;
  float radius = 0.0f;
  ImU32 colour = 0;
};
struct IconPolygon {  // closed and filled, no outline
  std::vector<ImVec2> points;
  ImU32 colour = 0;
};
struct IconRoundedRect {  // filled, no outline
  ImVec2 min, max;
  float rounding = 0.0f;
  ImU32 colour = 0;
};
struct IconStroke {  // an open path; its caps and joints are separate discs
  std::vector<ImVec2> points;
  float width = 0.0f;
  ImU32 colour = 0;
};
using IconShape = std::variant<IconDisc, IconPolygon, IconRoundedRect, IconStroke>;

// Replaces every corner of a closed polygon by an arc of `segments` + 1 points
// with radius `radius`; the tangent distance never passes half of either
// neighbouring edge, so arcs never overlap. Corners on a straight line or on a
// repeated point stay as they are; fewer than 3 points or a radius of 0 or less
// give the polygon back unchanged.
std::vector<ImVec2> round_polygon_corners(std::span<const ImVec2> polygon, int segments, float radius);

// A round-capped, round-jointed line: the open path (only with two or more
// points and a positive width) and then one disc of half the width at every
// point.
std::vector<IconShape> round_polyline_shapes(std::span<const ImVec2> points, ImU32 colour, float width);

// Rounds half away from zero and clamps to 0..255: how corner radii of the
// app badge are made whole.
std::uint8_t whole_corner_radius(float radius);

// The icon painted into the square of side min(width, height) centred in the
// rectangle, background first. Nothing when that side is not a positive finite
// number.
std::vector<IconShape> message_icon_shapes(ImVec2 rect_min, ImVec2 rect_max, MessageIcon icon);

// Painting.
void paint_icon_shapes(ImDrawList* painter, std::span<const IconShape> shapes);
void paint_message_icon(ImDrawList* painter, ImVec2 rect_min, ImVec2 rect_max, MessageIcon icon);
void stroke_round_polyline(ImDrawList* painter, std::span<const ImVec2> points, ImU32 colour, float width);

// Allocates exactly size × size (a negative size counts as 0) in the current
// window, sensing hover only, and paints the icon when visible. Returns
// whether the pointer is over it.
bool message_icon_widget(MessageIcon icon, float size);

}  // namespace nv::kit
