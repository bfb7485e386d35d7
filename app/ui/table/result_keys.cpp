/*
 * Turns a frame's key presses into flags, and flags into row moves. One binding table serves both
 * reading and taking, so a press is used up under the same filter that found it. key_move_target
 * only computes a row; move_to_row then writes the selection, anchor and current row through the
 * references in SelectionFields. The recent-searches step stands apart from the table: it takes a
 * state by value and returns the new one.
 */
#include "ui/table/result_keys.h"

#include <algorithm>

#include "ui/shell/key_codes.h"

namespace nv {

namespace {

using Need = kit::KeyFilter::Need;

constexpr kit::KeyFilter kAny{};
constexpr kit::KeyFilter kCommand{Need::held};
constexpr kit::KeyFilter kCommandWithoutShift{Need::held, Need::not_held};

// One flag of ResultKeys and the press behind it.
struct KeyBinding {
  bool ResultKeys::*flag;
  int key;
  kit::KeyFilter filter;
};

// Two entries may share a flag: either Enter key sets enter, and taking enter takes both keys.
constexpr KeyBinding kBindings[] = {
    {&ResultKeys::down, keys::kDown, kAny},
    {&ResultKeys::up, keys::kUp, kAny},
    {&ResultKeys::enter, keys::kEnter, kAny},
    {&ResultKeys::enter, keys::kKeypadEnter, kAny},
    {&ResultKeys::page_down, keys::kPageDown, kAny},
    {&ResultKeys::page_up, keys::kPageUp, kAny},
    {&ResultKeys::top, keys::kHome, kCommand},
    {&ResultKeys::bottom, keys::kEnd, kCommand},
    {&ResultKeys::copy, keys::kC, kCommand},
    {&ResultKeys::select_all, keys::kA, kCommand},
    {&ResultKeys::refresh, keys::kF5, kAny},
    {&ResultKeys::find, keys::kF, kCommandWithoutShift},
    {&ResultKeys::left, keys::kLeft, kAny},
    {&ResultKeys::right, keys::kRight, kAny},
};

// The keys whose Shift extends the selection.
constexpr int kMoveKeys[] = {keys::kDown, keys::kUp, keys::kPageDown, keys::kPageUp, keys::kHome, keys::kEnd};

}  // namespace

ResultKeys read_result_keys(const kit::FrameInput& input) {
  ResultKeys k;
  for (const KeyBinding& b : kBindings)
    if (input.pressed(b.key, b.filter)) k.*b.flag = true;
  // Ctrl is left open here, so Ctrl+Shift+End counts just as Shift+Down does.
  const kit::KeyFilter shifted{Need::any, Need::held};
  k.shift = std::any_of(std::begin(kMoveKeys), std::end(kMoveKeys),
                        [&](int key) { return input.pressed(key, shifted); });
  return k;
}

void take_result_keys(kit::FrameInput& input, const ResultKeys& used) {
  for (const KeyBinding& b : kBindings)
    if (used.*b.flag) input.take(b.key, b.filter);
}

bool has_move(const ResultKeys& k) { return k.down || k.up || k.page_down || k.page_up || k.top || k.bottom; }

std::optional<RowIndex> key_move_target(const ResultKeys& k, std::optional<RowIndex> current, RowIndex row_count) {
  const RowIndex last = row_count - 1;
  // The rows may have been rebuilt shorter since the current row was set.
  const std::optional<RowIndex> c = current ? std::optional<RowIndex>(std::min(*current, last)) : std::nullopt;
  std::optional<RowIndex> target;
  // Each later match overwrites target, which gives the order of precedence. With 100 rows, Down
  // on row 99 stays at 99.
  if (k.down) target = c ? std::min(*c + 1, last) : 0;
  if (k.up) target = c ? (*c > 0 ? *c - 1 : 0) : 0;
  // Pages count from the current row, not from a target above.
  if (k.page_down) target = c ? *c + std::min(kPageRows, last - *c) : 0;
  // Comparing before subtracting keeps the index from dropping below 0: row 25 goes to 5, row 20
  // goes to 0.
  if (k.page_up) target = c ? (*c > kPageRows ? *c - kPageRows : 0) : 0;
  if (k.top) target = 0;
  if (k.bottom) target = last;
  return target;
}

void clamp_to_rows(const SelectionFields& f, RowIndex row_count) {
  if (row_count == 0) return;
  for (std::optional<RowIndex>* row : {&f.current_row, &f.anchor_row})
    if (*row && **row >= row_count) *row = row_count - 1;
}

void move_to_row(const SelectionFields& f, RowIndex target, bool extend) {
  // Clearing first lets a Shift range shrink: with anchor 5, a move from row 9 to 8 leaves rows 5
  // to 8 selected.
  f.selection.clear();
  if (extend) {
    const RowIndex start = f.anchor_row ? *f.anchor_row : f.current_row ? *f.current_row : target;
    if (!f.anchor_row) f.anchor_row = start;
    // The end passed is one past the last row: anchor 5 and target 2 give the bounds 2 and 6,
    // which select rows 2 to 5.
    add_selection_range(f.selection, std::min(start, target), std::max(start, target) + 1);
  } else {
    add_selection_range(f.selection, target, target + 1);
    f.anchor_row = target;
  }
  f.current_row = target;
}

std::optional<RowIndex> group_header_above(const RowsView& rows, RowIndex row) {
  if (!rows.is_location_row(row)) return std::nullopt;
  // Location rows always lie inside the rows; the bound guards a stale set.
  for (RowIndex r = std::min(row, rows.count()); r-- > 0;)
    if (rows.is_group_header(r)) return r;
  return std::nullopt;
}

RecentListMove recent_list_arrow(RecentListState s, std::size_t m, bool down, bool up) {
  if (m == 0 || !(down || up)) return {s, false};
  if (s.open) {
    if (down) {
      s.highlight = s.highlight ? (*s.highlight + 1) % m : 0;
    } else {
      // The first remainder brings in a highlight left from a longer list, and adding m before
      // subtracting 1 avoids unsigned wraparound: with m = 3, 0 goes to 2 and 4 goes to 0.
      s.highlight = s.highlight ? (*s.highlight % m + m - 1) % m : m - 1;
    }
    return {s, true};
  }
  // Up on a closed list is reported as unused, so the caller can leave the press for another
  // reader.
  if (!down) return {s, false};
  s.open = true;
  s.highlight = 0;
  return {s, true};
}

}  // namespace nv
