/*
 * Describes each icon as a list of shapes and paints that list. icon_shapes scales grid
 * coordinates into the target rectangle while it collects the shapes; paint_icon walks the result
 * in order, so later shapes cover earlier ones. icon_button reserves a button with an invisible
 * label, then paints the icon over it from the item rectangle ImGui reports. The shape list is
 * rebuilt on every paint, with no state kept between frames.
 */
#include "ui/widgets/drawn_icons.h"

#include <imgui_internal.h>

#include <array>
#include <initializer_list>

#include "ui/widgets/labels.h"

namespace nv {
namespace {

constexpr float kDotRadius = 2.5f;
constexpr float kSunRadius = 1.7f;
constexpr ImU32 kFolderTab = IM_COL32(224, 166, 44, 255);
constexpr ImU32 kFolderBody = IM_COL32(244, 193, 69, 255);

struct Grid {
  ImVec2 min, max;
  ImVec2 operator()(float gx, float gy) const {
    // Each axis has its own scale: in a rectangle 36 wide and 18 high at the origin, grid point
    // (9, 9) lands at (18, 9).
    return ImVec2(min.x + gx * (max.x - min.x) / 18.0f, min.y + gy * (max.y - min.y) / 18.0f);
  }
};

class ShapeList {
 public:
  explicit ShapeList(Grid g) : g_(g) {}
  void line(float x0, float y0, float x1, float y1) {
    out.push_back({IconShape::Kind::kLine, g_(x0, y0), g_(x1, y1), {}, 0, kIconLineWidth});
  }
  void lines(std::initializer_list<std::array<float, 4>> segments) {
    for (const auto& s : segments) line(s[0], s[1], s[2], s[3]);
  }
  void frame(float x0, float y0, float x1, float y1) {
    out.push_back({IconShape::Kind::kFrame, g_(x0, y0), g_(x1, y1), {}, 1.0f, kIconLineWidth});
  }
  void block(float x0, float y0, float x1, float y1) {
    out.push_back({IconShape::Kind::kFill, g_(x0, y0), g_(x1, y1), {}, 1.0f, 0});
  }
  void fixed_fill(float x0, float y0, float x1, float y1, float radius, ImU32 color) {
    // Sets fixed_color, so paint_icon uses this colour and ignores the caller's.
    out.push_back({IconShape::Kind::kFill, g_(x0, y0), g_(x1, y1), {}, radius, 0, true, color});
  }
  void dot(float x, float y, float radius) {
    out.push_back({IconShape::Kind::kDot, g_(x, y), {}, {}, radius, 0});
  }
  void triangle(float ax, float ay, float bx, float by, float cx, float cy) {
    out.push_back({IconShape::Kind::kTriangle, g_(ax, ay), g_(bx, by), g_(cx, cy), 0, 0});
  }
  std::vector<IconShape> out;

 private:
  Grid g_;
};

}  // namespace

std::vector<IconShape> icon_shapes(IconKind kind, ImVec2 min, ImVec2 max) {
  ShapeList s(Grid{min, max});
  switch (kind) {
    case IconKind::kAllFiles:
      s.frame(2, 2, 8, 8), s.frame(10, 2, 16, 8), s.frame(2, 10, 8, 16), s.frame(10, 10, 16, 16);
      break;
    case IconKind::kFolder:
      s.fixed_fill(1, 3, 8, 7, 1.0f, kFolderTab);
      // The body starts at y 6 and the tab ends at 7, so the body must come after the tab to cover
      // the overlap; the outline comes last to stay visible over the fill.
      s.fixed_fill(1, 6, 17, 16, 2.0f, kFolderBody);
      s.frame(1, 6, 17, 16);
      break;
    case IconKind::kAudio:
      s.lines({{8, 13, 8, 3}, {8, 3, 15, 1}, {15, 1, 15, 11}});
      s.dot(5.5f, 13.5f, kDotRadius), s.dot(12.5f, 11.5f, kDotRadius);
      break;
    case IconKind::kCompressed:
      s.frame(2, 2, 16, 16);
      s.lines({{8, 3, 11, 3}, {8, 6, 11, 6}, {8, 9, 11, 9}, {8, 12, 11, 12}});
      break;
    case IconKind::kDocument:
      s.frame(3, 1, 15, 17);
      s.lines({{6, 6, 12, 6}, {6, 9, 12, 9}, {6, 12, 12, 12}});
      break;
    case IconKind::kExecutable:
      s.frame(1, 2, 17, 16);
      s.lines({{1, 6, 17, 6}, {4, 9, 7, 11}, {7, 11, 4, 13}, {9, 13, 13, 13}});
      break;
    case IconKind::kPicture:
      s.frame(1, 2, 17, 16);
      s.dot(12.5f, 6, kSunRadius);
      s.lines({{3, 14, 7, 8}, {7, 8, 12, 14}, {10, 12, 13, 9}, {13, 9, 16, 14}});
      break;
    case IconKind::kVideo:
      s.frame(1, 2, 17, 16);
      s.lines({{1, 5, 4, 5}, {14, 5, 17, 5}, {1, 9, 4, 9}, {14, 9, 17, 9}, {1, 13, 4, 13}, {14, 13, 17, 13}});
      s.triangle(7, 5, 12, 9, 7, 13);
      break;
    case IconKind::kPause:
      s.block(4, 2, 7, 16), s.block(11, 2, 14, 16);
      break;
    case IconKind::kResume:
      s.triangle(4, 2, 15, 9, 4, 16);
      break;
    case IconKind::kExport:
      s.frame(3, 1, 15, 17);
      s.lines({{4, 10, 14, 10}, {11, 7, 14, 10}, {11, 13, 14, 10}});
      break;
    case IconKind::kCopyTo:
      s.frame(1, 1, 12, 12), s.frame(6, 6, 17, 17);
      break;
    case IconKind::kMoveTo:
      s.frame(1, 3, 7, 15);
      s.lines({{6, 9, 16, 9}, {13, 6, 16, 9}, {13, 12, 16, 9}});
      break;
    case IconKind::kDelete:
      s.frame(4, 5, 14, 17);
      s.lines({{2, 4, 16, 4}, {6, 1, 12, 1}, {7, 8, 7, 14}, {11, 8, 11, 14}});
      break;
    case IconKind::kClose:
      s.lines({{4, 4, 14, 14}, {4, 14, 14, 4}});
      break;
  }
  // out is a member, not a local, so without the move the return would copy the vector.
  return std::move(s.out);
}

void paint_icon(ImDrawList* dl, IconKind kind, ImVec2 min, ImVec2 max, ImU32 color) {
  for (const IconShape& e : icon_shapes(kind, min, max)) {
    ImU32 c = e.fixed_color ? e.color : color;
    switch (e.kind) {
      case IconShape::Kind::kLine:
        dl->AddLine(e.a, e.b, c, e.thickness);
        break;
      case IconShape::Kind::kFrame: {
        // Inside the edge: the stroke's centre runs half its width in.
        float h = e.thickness / 2;
        dl->AddRect(ImVec2(e.a.x + h, e.a.y + h), ImVec2(e.b.x - h, e.b.y - h), c, e.radius, 0, e.thickness);
        break;
      }
      case IconShape::Kind::kFill:
        dl->AddRectFilled(e.a, e.b, c, e.radius);
        break;
      case IconShape::Kind::kDot:
        dl->AddCircleFilled(e.a, e.radius, c);
        break;
      case IconShape::Kind::kTriangle:
        dl->AddTriangleFilled(e.a, e.b, e.c, c);
        break;
    }
  }
}

IconKind filter_icon_kind(unsigned preset_index) {
  // Presets are in a different order from the enum, so the index can't be cast: preset 1 is audio,
  // whose enum value is 2, and preset 5 is the folder, value 1.
  static constexpr std::array<IconKind, 8> kByPreset = {
      IconKind::kAllFiles, IconKind::kAudio,      IconKind::kCompressed, IconKind::kDocument,
      IconKind::kExecutable, IconKind::kFolder, IconKind::kPicture,    IconKind::kVideo};
  return preset_index < kByPreset.size() ? kByPreset[preset_index] : IconKind::kAllFiles;
}

ItemResponse icon_button(IconKind kind, std::string_view label, bool enabled) {
  // The button label below is the same "##icon" for every icon, so kind and text on the ID stack
  // tell the buttons apart; two with both equal in the same ID scope would clash. Both pushes are
  // undone at the end.
  ImGui::PushID(static_cast<int>(kind));
  ImGui::PushID(label.data(), label.data() + label.size());
  ImVec2 size(30.0f, 28.0f);
  if (!enabled) ImGui::BeginDisabled();
  bool clicked = ImGui::Button("##icon", size);
  if (!enabled) ImGui::EndDisabled();
  ItemResponse r;
  r.min = ImGui::GetItemRectMin();
  r.max = ImGui::GetItemRectMax();
  // A disabled item reports no hover by default; the flag lets its hover text appear as well.
  r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  r.clicked = clicked && enabled;
  // Read after EndDisabled, so the weak text colour isn't faded a second time by the disabled
  // alpha.
  ImU32 color = ImGui::GetColorU32(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled);
  ImVec2 c((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2);
  // The icon is 18 by 18 around the centre, one pixel per grid unit: a button from (100, 50) to
  // (130, 78) has its centre at (115, 64) and the icon from (106, 55) to (124, 73).
  paint_icon(ImGui::GetWindowDrawList(), kind, ImVec2(c.x - 9, c.y - 9), ImVec2(c.x + 9, c.y + 9), color);
  if (r.hovered) show_hover_text(label);
  ImGui::PopID();
  ImGui::PopID();
  return r;
}

}  // namespace nv
