#pragma once
// The keys of the results table and of the search box's recent-searches list,
// as plain values and functions: which keys a frame brought, where a move
// goes, what a move does to the selection, which group Left collapses, and how
// Up and Down walk the list. The application object's keyboard step
// (ui/actions/keyboard.h) runs them in their order; nothing here draws or reads
// the toolkit.
//
// A frame's keys come from the kit's key layer (kit/input/frame_input.h),
// which holds every press and repeat the window's key callback saw, so a key
// tapped within one frame and a held key's repeats all count as presses.
//
// Thread safety: plain values and pure functions; GUI thread.

#include <cstddef>
#include <optional>

#include "kit/input/frame_input.h"
#include "ui/table/click_selection.h"
#include "ui/table/result_rows.h"
#include "ui/table/row_selection.h"

namespace nv {

// How far Page Down and Page Up move.
inline constexpr RowIndex kPageRows = 20;

// The keys of one frame that act on the results.
struct ResultKeys {
  bool down = false;        // Down arrow
  bool up = false;          // Up arrow
  bool enter = false;       // Enter or the keypad's Enter
  bool page_down = false;
  bool page_up = false;
  bool top = false;         // Ctrl+Home
  bool bottom = false;      // Ctrl+End
  bool copy = false;        // Ctrl+C
  bool select_all = false;  // Ctrl+A
  bool refresh = false;     // F5
  bool find = false;        // Ctrl+F (not Ctrl+Shift+F, which opens Advanced Search)
  bool left = false;        // Left arrow: collapse a group
  bool right = false;       // Right arrow: expand a group
  bool shift = false;       // a move key came with Shift held: extend the selection
  bool operator==(const ResultKeys&) const = default;
};

// The result keys that `input` holds for this frame and no earlier reader took.
ResultKeys read_result_keys(const kit::FrameInput& input);

// Uses up the presses behind the flags set in `used`, so that no later reader
// of the frame acts on them again.
void take_result_keys(kit::FrameInput& input, const ResultKeys& used);

// Whether any of the six move flags is set.
bool has_move(const ResultKeys& keys);

// The row a move goes to, or none without a move key. Among several move keys
// of one frame the later of down, up, page down, page up, top, bottom wins.
// Without a current row every move but bottom goes to row 0. A current row
// past the last row (the rows were rebuilt shorter) counts as the last row.
// REQUIRES: row_count > 0.
std::optional<RowIndex> key_move_target(const ResultKeys& keys, std::optional<RowIndex> current,
                                        RowIndex row_count);

// Brings a current or anchor row that lies past the last of `row_count` rows
// (the rows were rebuilt shorter since it was set) back to the last row, so
// that a move or a Shift range never names rows that do not exist. Nothing
// changes without rows.
void clamp_to_rows(const SelectionFields& f, RowIndex row_count);

// A move to `target`. `extend` (Shift) selects the rows from the anchor (else
// the current row, else the target) to the target; without it the target
// alone is selected and becomes the anchor. The target becomes the current
// row either way. A Shift move without an anchor makes its start row the
// anchor, so that the next Shift move extends the same range instead of
// starting over from the row it just reached.
void move_to_row(const SelectionFields& f, RowIndex target, bool extend);

// The row whose group Left collapses from the location row `row`: the nearest
// row above it that is no location row and heads a group. None when `row` is
// no location row or no such row exists.
std::optional<RowIndex> group_header_above(const RowsView& rows, RowIndex row);

// The recent-searches list under the search box, as the keys see it.
struct RecentListState {
  bool open = false;
  std::optional<std::size_t> highlight;
  bool operator==(const RecentListState&) const = default;
};

struct RecentListMove {
  RecentListState state;
  bool used = false;  // the Down or Up press was acted on (take it from the input)
};

// Down and Up over a list of `matching` entries. While the list is open Down
// highlights the next entry (the first when none is), else Up the previous
// one (the last when none is), both wrapping around; while it is closed, Down
// opens it on the first entry. Nothing happens without entries.
RecentListMove recent_list_arrow(RecentListState state, std::size_t matching, bool down, bool up);

}  // namespace nv
