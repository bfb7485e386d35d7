/*
 * Turns item sizes into positions for a row, a wrapped row or a scope. Calls alternate: `place`
 * gives the corner for a planned size, the caller adds the item there, and `placed` records the
 * size it really took and advances. Planned sizes and line heights come from the previous frame's
 * memory, while this frame's are collected separately to become the next one.
 */
#include "ui/widgets/rows_placement.h"

#include <algorithm>

namespace nv {

FlowPlacer::FlowPlacer(const FlowFrame& frame, FlowMemory previous, bool first)
    : frame_(frame), previous_(std::move(previous)), first_(first) {
  line_top_ = frame_.top;
  scope_y_ = frame_.top;
  // The used extent starts as nothing at the starting edge and grows as items are placed.
  min_x_ = frame_.right_to_left ? frame_.right : frame_.left;
  max_x_ = min_x_;
}

// Sizes are matched by order alone, so an item inserted in the middle is planned with the size of
// the one that held its position last frame.
Size2 FlowPlacer::planned_size() const {
  return item_ < previous_.sizes.size() ? previous_.sizes[item_] : Size2{};
}

float FlowPlacer::line_height(size_t line) const {
  float h = frame_.min_line_height;
  if (line < previous_.line_heights.size()) h = std::max(h, previous_.line_heights[line]);
  return h;
}

Point2 FlowPlacer::place(Size2 size, float flow_y) {
  planned_ = size;
  if (frame_.kind == FlowKind::kScope) {
    float x = frame_.right_to_left ? frame_.right - size.w : frame_.left;
    pending_ = {x, std::max(scope_y_, flow_y)};
    return pending_;
  }
  float start = items_on_line_ == 0 ? 0.0f : pen_ + frame_.spacing_x;
  float width = frame_.right - frame_.left;
  // Only an item with another before it moves down, so one wider than the area does not leave an
  // empty line. With width 100, spacing 8 and the pen at 70, an item 30 wide would end at 108 and
  // wraps.
  if (frame_.kind == FlowKind::kWrappedRow && items_on_line_ > 0 && start + size.w > width) {
    if (now_.line_heights.size() <= line_) now_.line_heights.resize(line_ + 1, 0.0f);
    line_top_ += std::max(frame_.min_line_height, now_.line_heights[line_]) + frame_.spacing_y;
    ++line_;
    items_on_line_ = 0;
    start = 0;
  }
  float x = frame_.right_to_left ? frame_.right - start - size.w : frame_.left + start;
  // Centres on last frame's line height, as taller items may still follow on this line.
  float y = line_top_ + (line_height(line_) - size.h) / 2.0f;
  pending_ = {x, y};
  // Keeps the item's start only; `placed` adds the real width, so a wrong plan does not shift the
  // items after it.
  pen_ = start;
  return pending_;
}

void FlowPlacer::placed(Size2 size) {
  now_.sizes.push_back(size);
  ++item_;
  if (frame_.kind == FlowKind::kScope) {
    scope_y_ = pending_.y + size.h + frame_.spacing_y;
    float x = frame_.right_to_left ? frame_.right - size.w : frame_.left;
    min_x_ = std::min(min_x_, x);
    max_x_ = std::max(max_x_, x + size.w);
    return;
  }
  if (now_.line_heights.size() <= line_) now_.line_heights.resize(line_ + 1, 0.0f);
  now_.line_heights[line_] = std::max(now_.line_heights[line_], size.h);
  pen_ += size.w;
  ++items_on_line_;
  float x = frame_.right_to_left ? frame_.right - pen_ : pending_.x;
  float far = frame_.right_to_left ? frame_.right - pen_ : frame_.left + pen_;
  min_x_ = std::min({min_x_, x, far});
  max_x_ = std::max({max_x_, pending_.x + size.w, far});
}

float FlowPlacer::remaining_width() const {
  float width = frame_.right - frame_.left;
  if (frame_.kind == FlowKind::kScope || items_on_line_ == 0) return width;
  return std::max(0.0f, width - pen_ - frame_.spacing_x);
}

float FlowPlacer::used_bottom() const {
  if (frame_.kind == FlowKind::kScope) {
    // Takes back the spacing added after the last item.
    return item_ == 0 ? frame_.top : scope_y_ - frame_.spacing_y;
  }
  float h = frame_.min_line_height;
  if (line_ < now_.line_heights.size()) h = std::max(h, now_.line_heights[line_]);
  return line_top_ + h;
}

FlowMemory FlowPlacer::memory() const { return now_; }

}  // namespace nv
