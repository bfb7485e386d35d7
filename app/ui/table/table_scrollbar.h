#pragma once
// The results table's own vertical scrollbar: a track beside the body with a
// thumb whose place and length follow table_scroll.h.
//
// Pressing the thumb drags it; pressing the track above or below it moves a
// page up or down at once, and again every key-repeat interval while the
// button stays down and the thumb has not reached the pointer.
//
// Thread safety: GUI thread, inside a frame.

#include <imgui.h>

#include <optional>

#include "ui/table/table_scroll.h"

namespace nv {

inline constexpr float kMinThumbLength = 20.0f;

struct ScrollbarState {
  enum class Mode : std::uint8_t { idle, thumb, page_up, page_down };
  Mode mode = Mode::idle;
  float grab = 0;          // pointer's distance from the thumb's top when grabbed
  double next_page = 0;    // time of the next page while the track is held
};

// Draws the scrollbar in `track` (screen rectangle) and applies the pointer.
// Gives the new position; `repeat_in` is set to the seconds until the next
// page repeat is due while the track is held.
TableScroll table_scrollbar(ImVec2 track_min, ImVec2 track_max, TableScroll scroll, RowIndex row_count,
                            float view_height, ScrollbarState& state, std::optional<double>* repeat_in);

}  // namespace nv
