/*
 * Runs the scrollbar for one frame: it registers the track as an ImGui item, turns a new press
 * into a mode, applies that mode to the position and then paints. The mode, grab distance and next
 * page time persist in the caller's ScrollbarState, so a press carries on over later frames. The
 * geometry comes from the table_scroll functions, and the caller must keep the returned position.
 */
#include "ui/table/table_scrollbar.h"

#include <imgui_internal.h>

#include <algorithm>

namespace nv {

TableScroll table_scrollbar(ImVec2 track_min, ImVec2 track_max, TableScroll scroll, RowIndex row_count,
                            float view_height, ScrollbarState& st, std::optional<double>* repeat_in) {
  using Mode = ScrollbarState::Mode;
  ImRect bb(track_min, track_max);
  const float track = bb.GetHeight();
  if (track <= 0 || bb.GetWidth() <= 0) return scroll;
  ImGuiID id = ImGui::GetID("results_scrollbar");
  if (!ImGui::ItemAdd(bb, id)) return scroll;
  bool hovered = false, held = false;
  ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_PressedOnClick);
  const ImGuiIO& io = ImGui::GetIO();
  const double now = ImGui::GetTime();

  ScrollThumb thumb = scroll_thumb(scroll, row_count, view_height, track, kMinThumbLength);
  const float y = io.MousePos.y - bb.Min.y;
  const bool scrollable = thumb.length < track;
  // Held together with a click marks the frame in which the press begins, so the mode is chosen
  // once per press. A thumb that fills the track starts no mode.
  if (held && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && scrollable) {
    if (y >= thumb.top && y < thumb.top + thumb.length) {
      st.mode = Mode::thumb;
      // Keeps the pointer on the same spot of the thumb: grabbed at y = 47 with the top at 40,
      // grab is 7, and moving to y = 60 puts the top at 53.
      st.grab = y - thumb.top;
    } else {
      st.mode = y < thumb.top ? Mode::page_up : Mode::page_down;
      // Due now, so the first page moves in this same frame.
      st.next_page = now;
    }
  }
  if (!held) st.mode = Mode::idle;

  if (st.mode == Mode::thumb) {
    scroll = scroll_for_thumb(y - st.grab, row_count, view_height, track, kMinThumbLength);
  } else if (st.mode != Mode::idle) {
    // Pages until the thumb reaches the pointer.
    const bool up = st.mode == Mode::page_up;
    const bool beyond = up ? y < thumb.top : y >= thumb.top + thumb.length;
    if (beyond && now >= st.next_page) {
      double page = page_height(view_height);
      scroll = scroll_by(scroll, up ? -page : page, row_count, view_height);
      // On the first page next_page still equals now, which selects the longer initial delay;
      // later pages use the repeat rate.
      st.next_page = now + (st.next_page == now ? io.KeyRepeatDelay : io.KeyRepeatRate);
    }
    // Left untouched once the thumb has reached the pointer, so no further repeat is requested.
    if (beyond) *repeat_in = std::max(0.0, st.next_page - now);
  }

  // Paint with the style's scrollbar colours.
  const ImGuiStyle& style = ImGui::GetStyle();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(bb.Min, bb.Max, ImGui::GetColorU32(ImGuiCol_ScrollbarBg));
  if (scrollable) {
    // Measured again because a drag or page may have moved the position since the first
    // measurement.
    thumb = scroll_thumb(scroll, row_count, view_height, track, kMinThumbLength);
    ImRect grab(bb.Min.x + 2, bb.Min.y + thumb.top, bb.Max.x - 2, bb.Min.y + thumb.top + thumb.length);
    bool on_thumb = hovered && y >= thumb.top && y < thumb.top + thumb.length;
    ImGuiCol col = st.mode == Mode::thumb ? ImGuiCol_ScrollbarGrabActive
                   : on_thumb             ? ImGuiCol_ScrollbarGrabHovered
                                          : ImGuiCol_ScrollbarGrab;
    dl->AddRectFilled(grab.Min, grab.Max, ImGui::GetColorU32(col), style.ScrollbarRounding);
  }
  return scroll;
}

}  // namespace nv
