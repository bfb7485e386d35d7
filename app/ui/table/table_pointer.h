#pragma once
// Pointer input on the rows of the results table, frame by frame: presses,
// clicks on release, double clicks, secondary clicks, group-arrow clicks and
// the start of a drag-out, turned into the table's frame outputs.
//
// The rules, as a user meets them:
//  - A click acts when the button is released, on the row it was pressed on,
//    unless the pointer went 6 px or more from the press point meanwhile
//    (then it was a drag). The toolkit's own double click comes on the second
//    press; here the second click's release opens the row, after the click
//    itself selected it.
//  - A double click is a second click on the same row whose press came within
//    the double-click time of the first click's press, within 6 px of it.
//  - A drag-out starts only from a row that was already selected when the
//    button went down, once the pointer is 6 px or more from the press point;
//    one press starts at most one drag-out. A press on an unselected row
//    starts none (rows become selected by clicks, on release).
//  - A secondary click on an unselected row selects that row alone; on a
//    selected row the selection stays. Either way it opens the context menu.
//  - A click on a group arrow toggles the group and is no click on the row.
//
// Thread safety: plain values and pure functions; GUI thread.

#include <optional>
#include <vector>

#include "core/index/entry_record.h"
#include "ui/table/row_selection.h"
#include "ui/table/table_frame.h"
#include "ui/widgets/rows_placement.h"

namespace nv {

inline constexpr float kClickMaxDistance = 6.0f;  // also the distance that starts a drag

// What lies under the pointer in the table's body.
struct PointerTarget {
  enum class Kind : std::uint8_t { none, row, arrow };
  Kind kind = Kind::none;
  RowIndex row = 0;
  bool operator==(const PointerTarget&) const = default;
};

enum PointerButton : int { kPrimaryButton = 0, kSecondaryButton = 1, kPointerButtons = 2 };

// The pointer as the toolkit reports it for one frame.
struct PointerFrame {
  Point2 pos;
  bool pos_valid = true;
  // What lies under the pointer (none when something else is over the body).
  PointerTarget target;
  bool down[kPointerButtons] = {};
  bool pressed[kPointerButtons] = {};   // went down in this frame
  bool released[kPointerButtons] = {};  // went up in this frame
  bool any_down = false;                // any button, the middle one too
  double time = 0;                      // seconds
  double double_click_time = 0.5;
  bool ctrl = false;
  bool shift = false;
};

// What the table remembers between frames.
struct PointerMemory {
  PointerTarget press[kPointerButtons];
  Point2 press_pos[kPointerButtons];
  double press_time[kPointerButtons] = {};
  bool went_far[kPointerButtons] = {};  // moved 6 px or more from the press point
  // The last primary click, for double clicks.
  std::optional<RowIndex> last_click_row;
  double last_click_press_time = 0;
  Point2 last_click_press_pos;
};

// What the rows of the current frame say about selection and entries.
struct PointerRows {
  const std::vector<EntryId>* rows = nullptr;  // result_rows (null: none)
  const RowSelection* selection = nullptr;
  bool selected(RowIndex row) const { return selection != nullptr && selection->contains(row); }
  std::optional<EntryId> entry(RowIndex row) const {
    if (rows == nullptr || row >= rows->size()) return std::nullopt;
    return (*rows)[row];
  }
};

// Reads one frame of pointer input: updates `memory`, and writes the click,
// double-click, group-toggle, drag-request and context-menu outputs and the
// drag press memory (`out.drag_press`, `out.drag_started`, which come in
// holding the application object's values).
void handle_table_pointer(const PointerFrame& frame, const PointerRows& rows, PointerMemory& memory,
                          ResultsTableOutput& out);

}  // namespace nv
