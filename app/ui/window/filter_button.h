#pragma once
// The file-type filter beside the search box: a small drop-down button that
// shows only the drawn icon of the active kind (its hover text names it) and
// lists the eight kinds of FilterPreset in a fixed order, folders first.
// Choosing a kind changes the filter index; the caller then runs the search
// again. The Search menu offers the same choice, and every recent search
// remembers it.
//
// Thread safety: GUI thread, inside a frame.

#include <array>
#include <cstdint>
#include <string>

#include "ui/widgets/rows.h"

namespace nv {

// Indexes of FilterPreset in the order the list shows them.
inline constexpr std::array<std::uint64_t, 8> kFilterDisplayOrder{5, 0, 1, 2, 3, 4, 6, 7};

inline constexpr float kFilterButtonWidth = 56.0f;

// "Filter: {filter}" with the kind's translated label.
std::string filter_hover_text(std::uint64_t filter_index);

// The drop-down list: one radio entry per kind; a click sets `filter_index`
// and closes the list.
void filter_popup_list(std::uint64_t& filter_index);

struct FilterButtonResponse {
  ItemResponse item;
  bool changed = false;  // `filter_index` is another kind now
};

// The button with its list (id "filter", so that --show menu-filter holds the
// list open for a screenshot).
FilterButtonResponse filter_button(std::uint64_t& filter_index);

}  // namespace nv
