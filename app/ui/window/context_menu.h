#pragma once
// The context menu of a results row and its "Exclude from index" submenu.
//
// A secondary click on a row opens the menu of that row (the table reports
// it, ResultsTableOutput::context_menu); the menu only draws: the entry that
// acts becomes a Command on the row, a group expansion, or an
// ExclusionRequest, which the caller carries out after the table, in the
// table's fixed order.
//
// The entries come from plain functions over the row's record and the
// command facts (tested without a frame); the drawing is a thin layer. The
// menu remembers its row and that row's entry: when a new result puts
// another entry on the row, the menu closes rather than act on something the
// user did not click.
//
// Thread safety: GUI thread. The entry functions are pure.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/index/entry_record.h"
#include "core/rules/exclusion_request.h"
#include "ui/table/row_record.h"
#include "ui/widgets/rows_placement.h"
#include "ui/window/commands.h"

namespace nv {

// One entry of the menu: its untranslated label (a template with at most one
// placeholder) and the placeholder's value.
struct ContextEntry {
  enum class Kind : std::uint8_t { entry, separator, exclude_submenu } kind = Kind::entry;
  std::string_view label{};
  std::string_view placeholder{};  // the name inside the braces; empty for none
  std::string value{};
  Command command{};
  Availability availability{};
};

// The entries of the menu for a row: "Show all {count} locations" first for a
// group's header row (`group_count`), then Open, Open with..., Preview file,
// Open containing folder, "Exclude from index", the four bulk entries and
// the three copy entries, with their availability from `facts` (whose `row`
// describes the clicked row).
std::vector<ContextEntry> context_menu_entries(std::optional<std::uint64_t> group_count, const CommandFacts& facts);

// One rule of the "Exclude from index" submenu.
struct ExcludeRuleEntry {
  std::string_view label;        // untranslated template
  std::string_view placeholder;  // its one placeholder; empty for "Custom rule..."
  std::string value;             // as stored in the record, without direction marks
  std::string hover;             // the rule it stands for; empty for none
  ExclusionRequest request;
};

// The rules offered for a row: a folder gives "This folder only", "Any
// folder named" and, when its name starts with one of # $ . _ ~, "Any folder
// starting with"; a file gives "This file type" (when it has an extension),
// "Any file named" and "Files in this folder"; every row with a record ends
// with "Custom rule...". Nothing for a row without a record.
std::vector<ExcludeRuleEntry> exclude_rule_entries(const RowRecord* record);

// What the menu asked for in a frame.
struct ContextMenuChoice {
  std::optional<Command> command;  // on `row`; show_all_locations expands its group
  std::optional<ExclusionRequest> exclusion;
  RowIndex row = 0;
};

// The open menu's row and the entry it showed when it opened.
class ResultContextMenu {
 public:
  // Opens the menu of `row` (showing `entry`) in the next frame. `fixed`
  // places its top left corner at `at` (the screenshot mode); otherwise it
  // opens at the pointer `at`, towards the right in English and the left in
  // Arabic, kept on screen. Does nothing while the menu is already open on
  // that row.
  //
  // The next frame, because the click that asks for it may still be in this
  // frame's input, and the toolkit closes every popup over a window clicked
  // where none of its items lies (the rows are not toolkit items) when the
  // frame ends.
  void open(RowIndex row, EntryId entry, Point2 at, bool fixed);

  // Whether the menu still needs a frame drawn to show: an open waits for the
  // next frame, and the toolkit keeps a newly opened, self-sizing popup
  // hidden for its first frame while it measures it. The caller asks for a
  // frame while this holds, or an idle window would show the menu only at the
  // next input.
  bool needs_frame() const;

  // The open menu's row; none while closed (and while it is still opening).
  std::optional<RowIndex> open_row();

  // Draws the menu while it is open, for the row's current `entry` (the menu
  // closes when it differs from the one it opened on) with its `record`
  // (none when the row was not drawn) and `facts`, the "Exclude from index"
  // submenu opening by itself when `show_exclude`.
  ContextMenuChoice draw(std::optional<EntryId> entry, std::optional<std::uint64_t> group_count,
                         const RowRecord* record, const CommandFacts& facts, bool show_exclude);

 private:
  RowIndex row_ = 0;
  EntryId entry_ = kNoEntry;
  Point2 at_;
  bool fixed_ = false;
  ImVec2 last_size_{};  // the menu's size in its previous frame
  bool opening_ = false;
  int asked_frame_ = 0;
  int shown_frame_ = -1;  // the frame that opened the popup
};

}  // namespace nv
