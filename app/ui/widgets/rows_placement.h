#pragma once
// Where the items of a directional row or scope go: plain geometry, no GUI.
//
// ImGui fixes an item's box the moment the item is added, so a right-to-left
// row must know an item's width before adding it. Widgets that measure their
// content first (the label widgets) give their exact size; any other widget
// is placed with the size it had in the previous frame, and when a size
// turned out different the row asks for one more frame (`changed`).
//
// A row lays items along a line from its starting edge (left, or right in a
// right-to-left interface), separated by the item spacing, centred on the
// line's vertical middle; a wrapping row starts a new line at the starting
// edge when an item would pass the far edge. A scope stacks items top to
// bottom against its starting edge.
//
// Thread safety: a plain value; one owner.

#include <cstddef>
#include <vector>

namespace nv {

struct Size2 {
  float w = 0, h = 0;
  bool operator==(const Size2&) const = default;
};

struct Point2 {
  float x = 0, y = 0;
  bool operator==(const Point2&) const = default;
};

enum class FlowKind { kRow, kWrappedRow, kScope };

struct FlowFrame {
  FlowKind kind = FlowKind::kRow;
  bool right_to_left = false;
  float left = 0, right = 0;  // the area's edges
  float top = 0;
  float spacing_x = 0, spacing_y = 0;
  float min_line_height = 0;  // a row's lines are at least this tall (the interaction height)
};

// What a flow remembers from one frame to the next.
struct FlowMemory {
  std::vector<Size2> sizes;          // of every item, in the order added
  std::vector<float> line_heights;   // of every line of a row
  bool operator==(const FlowMemory&) const = default;
};

class FlowPlacer {
 public:
  // `previous` is last frame's memory; `first` says there was none (a new
  // flow, whose first frame is a guess).
  FlowPlacer(const FlowFrame& frame, FlowMemory previous, bool first);

  // The size to plan the next item with: `known` when the widget measured
  // itself, else what the item had last frame (0 x 0 for a new item).
  Size2 planned_size() const;

  // Top-left corner for the next item, planned with `size`. A scope puts it
  // no higher than `flow_y`, where the window's own flow has got to (so
  // widgets added to a scope directly, not as its items, are not overlapped).
  Point2 place(Size2 size, float flow_y = -1e30f);

  // The item just placed took `size`; moves along the line.
  void placed(Size2 size);

  // Width left for the next item on the current line (a scope: its width).
  float remaining_width() const;

  // Bottom-right extent reached by the items so far (the area's used box is
  // from (left or the leftmost item, top) to here for a left-to-right flow;
  // `used_min_x` gives the left edge).
  float used_min_x() const { return min_x_; }
  float used_max_x() const { return max_x_; }
  float used_bottom() const;

  // This frame's memory, and whether it differs from last frame's (so the
  // items may have been placed with wrong sizes).
  FlowMemory memory() const;
  bool changed() const { return memory() != previous_; }

  bool first_frame() const { return first_; }

 private:
  float line_height(size_t line) const;

  FlowFrame frame_;
  FlowMemory previous_;
  bool first_;
  FlowMemory now_;
  size_t item_ = 0;
  size_t line_ = 0;
  size_t items_on_line_ = 0;
  float pen_ = 0;        // row: distance from the starting edge along the line
  float line_top_ = 0;
  float scope_y_ = 0;    // scope: top of the next item
  Point2 pending_{};     // where the current item was placed
  Size2 planned_{};
  float min_x_, max_x_;
};

}  // namespace nv
