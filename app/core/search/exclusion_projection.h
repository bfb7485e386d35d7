#pragma once
// Filtering the displayed results through the HiddenMask (hidden_mask.h): the
// refilter the window runs after each projection and after installing every
// search result while a mask hides something, so rows that the index still
// holds (the update runs in the background) stay hidden without a new search.
//
// Grouped results keep their groups in step: a group whose representative is
// hidden but that still has visible members lives on under its first visible
// member, which, members being in group order, is the newest remaining file;
// a group left with one visible member becomes a plain row, and one left with
// none vanishes. The counts follow.
//
// Pure functions over immutable inputs; the window calls them on its own thread.

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "core/index/entry_record.h"
#include "core/search/grouping.h"
#include "core/search/hidden_mask.h"
#include "core/search/search_request.h"

namespace nv {

// Representative -> every member of its group, in group order.
using GroupMembers = decltype(GroupInfo::groups);

struct ProjectedResults {
  std::vector<EntryId> ids;
  // The groups in step with `ids`; input_count counts the rows the list stands
  // for (visible members of groups and the other visible ids), hidden the rows
  // the groups hide (the sum of visible members - 1).
  GroupInfo groups;
};

// The grouped form of the filter: `ids` through `mask` with `groups` in step
// (without groups, the ids the mask does not hide, in order, and input_count
// their number).
ProjectedResults apply_exclusion_projection(const GroupMembers& groups, std::span<const EntryId> ids,
                                            const HiddenMask& mask);

// What the window shows: the shared list and, for a grouped result, its groups.
struct DisplayedResults {
  SharedIds ids;
  std::shared_ptr<const GroupInfo> groups;  // null: not grouped
};

// The displayed results filtered through the mask: grouped results through
// apply_exclusion_projection, plain ones by dropping hidden ids. A null or
// empty mask gives the input back unchanged (the same shared lists).
DisplayedResults refilter_displayed_results(const DisplayedResults& shown, const HiddenMask& mask);

}  // namespace nv
