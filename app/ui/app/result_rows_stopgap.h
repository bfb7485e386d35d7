#pragma once
// The least of the results table's row model that the application object
// needs before the table's own model (rows, groups, selection, row records)
// takes its place: the rows built from a result, the selection as ranges, and
// the records drawn in the previous frame. Names and meanings are the table's,
// so the model replaces this file without changing its callers.
//
// Pure data and functions; GUI thread.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/search/grouping.h"
#include "core/search/search_request.h"

namespace nv {

// Selected rows [start, end).
struct RowRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const RowRange&) const = default;
};

// Sorted by start; no two ranges overlap or touch.
struct RowSelection {
  std::vector<RowRange> ranges;
  bool operator==(const RowSelection&) const = default;
};

// Adds [start, end); nothing when start >= end. Keeps the ranges sorted and
// merged (touching ranges merge).
void add_selection_range(RowSelection& selection, std::uint64_t start, std::uint64_t end);

// The number of selected rows.
std::uint64_t selected_row_count(const RowSelection& selection);

using MemberRows = std::unordered_set<std::uint64_t>;    // rows listing a location of an open group
using ExpandedGroups = std::unordered_set<EntryId>;      // representatives the user opened

// What a drawn row showed (the table keeps the rest).
struct RowRecord {
  std::string full_path;
  bool is_folder = false;
};
using RowCache = std::unordered_map<std::uint64_t, RowRecord>;

struct BuiltRows {
  SharedIds rows;          // one id per visible row
  MemberRows member_rows;
};

// The rows of a result: the display list itself when nothing is expanded or
// the result is not grouped; otherwise every open group's header followed by
// one row per member.
BuiltRows build_result_rows(const SharedIds& display_ids, const GroupInfo* groups, const ExpandedGroups& expanded);

}  // namespace nv
