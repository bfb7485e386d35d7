/*
 * Drops masked ids from a result list and rebuilds the groups and counts to fit what is left. The
 * refilter entry point picks the grouped or the plain path and wraps the outcome in new shared
 * lists, leaving the lists on display untouched.
 */
#include "core/search/exclusion_projection.h"

namespace nv {

ProjectedResults apply_exclusion_projection(const GroupMembers& groups, std::span<const EntryId> ids,
                                            const HiddenMask& mask) {
  ProjectedResults out;
  out.ids.reserve(ids.size());
  if (groups.empty()) {
    for (EntryId id : ids)
      if (!mask_hides(mask, id)) out.ids.push_back(id);
    out.groups.input_count = out.ids.size();
    return out;
  }
  std::vector<EntryId> visible;
  for (EntryId id : ids) {
    // Only representatives are keys, so an id without a group counts as one plain row.
    auto group = groups.find(id);
    if (group == groups.end()) {
      if (!mask_hides(mask, id)) {
        out.ids.push_back(id);
        ++out.groups.input_count;
      }
      continue;
    }
    visible.clear();
    for (EntryId member : group->second)
      if (!mask_hides(mask, member)) visible.push_back(member);
    if (visible.empty()) continue;
    // For a group 7, 3, 9 with 7 hidden, row 3 takes its place, input_count grows by 2, hidden by
    // 1, and the group is stored again under 3.
    out.ids.push_back(visible.front());
    out.groups.input_count += visible.size();
    if (visible.size() >= 2) {
      out.groups.hidden += visible.size() - 1;
      // The group gets a copy, because visible is cleared and reused for the next one.
      out.groups.groups.emplace(visible.front(), visible);
    }
  }
  return out;
}

DisplayedResults refilter_displayed_results(const DisplayedResults& shown, const HiddenMask& mask) {
  if (!mask || mask->empty() || !shown.ids) return shown;
  DisplayedResults out;
  if (shown.groups) {
    ProjectedResults p = apply_exclusion_projection(shown.groups->groups, *shown.ids, mask);
    out.ids = std::make_shared<const std::vector<EntryId>>(std::move(p.ids));
    out.groups = std::make_shared<const GroupInfo>(std::move(p.groups));
    return out;
  }
  std::vector<EntryId> kept;
  kept.reserve(shown.ids->size());
  for (EntryId id : *shown.ids)
    if (!mask_hides(mask, id)) kept.push_back(id);
  out.ids = std::make_shared<const std::vector<EntryId>>(std::move(kept));
  return out;
}

}  // namespace nv
