#pragma once
// Directional rows and scopes: every horizontal group of controls is laid
// out in the reading direction of the interface, left to right in English and
// right to left in Arabic; callers add widgets in reading order and never
// reverse them by hand.
//
//   directional_row("buttons", [&](DirectionalArea& row) {
//     row.item([&] { return ImGui::Button("OK"); });   // first: right edge in Arabic
//     bidi_label(tr("Search:"));                        // label widgets place themselves
//   });
//
// A row never wraps (content wider than the offered width runs past it); a
// wrapped row continues on a new line at its starting edge; a scope stacks
// its content top to bottom against the starting edge (left, or right in a
// right-to-left interface). The direction is asked of `ui_is_right_to_left`
// at every call.
//
// ImGui fixes an item's box when the item is added, so an item whose size is
// not known before it is added (anything in `item`) is placed with the size it
// had in the previous frame; when a size changed, the area asks for one more
// frame (`take_layout_frame_request`). A new area draws its first frame
// invisibly, so a guess is never seen. Label widgets measure themselves and
// are placed exactly.
//
// Thread safety: GUI thread only, inside a frame of the current ImGui context.

#include <imgui.h>

#include <optional>
#include <type_traits>
#include <utility>

#include "ui/widgets/rows_placement.h"

namespace nv {

// The box an area or item took and the pointer's relation to it.
struct ItemResponse {
  ImVec2 min{}, max{};
  bool hovered = false;
  bool clicked = false;
};

template <class T>
struct AreaResult {
  T value;
  ItemResponse response;
};

class DirectionalArea {
 public:
  // REQUIRES: a frame of the current context; `id` unique in the window.
  DirectionalArea(const char* id, FlowKind kind);
  ~DirectionalArea();
  DirectionalArea(const DirectionalArea&) = delete;
  DirectionalArea& operator=(const DirectionalArea&) = delete;

  FlowKind kind() const { return frame_.kind; }
  bool right_to_left() const { return frame_.right_to_left; }

  // Width the area offers its content.
  float width() const { return frame_.right - frame_.left; }

  // Width left for the next item on the current line.
  float remaining_width() const { return placer_->remaining_width(); }

  // Whether a text added here wraps (a scope and a wrapped row) and at what width.
  bool wraps_text() const { return frame_.kind != FlowKind::kRow; }

  // Adds one slot at the next place: whatever `add` draws (one or more ImGui
  // items), as one group. Returns what `add` returns.
  template <class F>
  decltype(auto) item(F&& add) {
    begin_item(std::nullopt);
    Ender end{this};
    return std::forward<F>(add)();
  }

  // The same in two calls. `known` is the exact size when the caller knows
  // it; `full_width` gives the item the area's whole width (an area nested in
  // a scope).
  void begin_item(std::optional<ImVec2> known, bool full_width = false);
  void end_item();

  // Closes the area: allocates its box in the parent. Called by the destructor
  // when not called before.
  ItemResponse finish();

 private:
  struct Ender {
    DirectionalArea* area;
    ~Ender() { area->end_item(); }
  };

  friend DirectionalArea* current_directional_area();

  unsigned key_;
  FlowFrame frame_;
  std::optional<FlowPlacer> placer_;
  DirectionalArea* outer_;   // the innermost area before this one, in any window
  DirectionalArea* parent_;  // the area this one is an item of (same window), or null
  const void* window_;
  ImVec2 start_;
  bool hidden_ = false;
  bool finished_ = false;
  bool in_item_ = false;
  ItemResponse response_;
};

// The innermost open area of the current window, or nullptr.
DirectionalArea* current_directional_area();

// Whether a directional area of any context asked for another frame since the
// last call (its items were placed with sizes that turned out different). The
// run loop asks this after each frame and repaints.
bool take_layout_frame_request();

namespace detail {
template <class F>
auto run_area(const char* id, FlowKind kind, F&& content) {
  DirectionalArea area(id, kind);
  using R = std::invoke_result_t<F, DirectionalArea&>;
  if constexpr (std::is_void_v<R>) {
    std::forward<F>(content)(area);
    return area.finish();
  } else {
    R value = std::forward<F>(content)(area);
    ItemResponse response = area.finish();
    return AreaResult<R>{std::move(value), response};
  }
}
}  // namespace detail

// A row that never wraps. Returns the content's value with the row's
// response (just the response when the content returns nothing).
template <class F>
auto directional_row(const char* id, F&& content) {
  return detail::run_area(id, FlowKind::kRow, std::forward<F>(content));
}

// A row that continues on a new line at its starting edge.
template <class F>
auto directional_wrapped_row(const char* id, F&& content) {
  return detail::run_area(id, FlowKind::kWrappedRow, std::forward<F>(content));
}

// A top-to-bottom column aligned to the starting edge, taking the parent's
// remaining width.
template <class F>
auto directional_scope(const char* id, F&& content) {
  return detail::run_area(id, FlowKind::kScope, std::forward<F>(content));
}

}  // namespace nv
