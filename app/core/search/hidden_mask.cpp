/*
 * Works out which entries to hide from a request on selected rows. The request is first turned
 * into marked ids, and the mask builder then spreads those marks down the parents list, so marking
 * a folder is enough to cover the entries below it that the pass can reach.
 */
#include "core/search/hidden_mask.h"

#include <algorithm>

#include "core/base/text.h"

namespace nv {

bool mask_hides_any(const HiddenMask& mask) {
  return mask && std::any_of(mask->begin(), mask->end(), [](std::uint8_t b) { return b != 0; });
}

HiddenMask build_hidden_mask(std::span<const EntryId> marks, std::span<const std::uint32_t> parents) {
  const std::size_t n = parents.size();
  std::vector<std::uint8_t> bytes(n, 0);
  for (EntryId id : marks)
    if (id < n) bytes[id] = 1;
  // Ascending order lets one pass suffice, since a smaller parent is already final: with parents
  // kNoEntry, 0, 1 and a mark on 0, entry 1 is hidden through 0 and entry 2 through 1.
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t p = parents[i];
    if (p < i && bytes[p] != 0) bytes[i] = 1;
  }
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

std::vector<EntryId> exclusion_request_marks(const ExclusionRequest& request, std::span<const EntryId> ids,
                                             std::span<const std::uint32_t> parents,
                                             std::span<const std::uint8_t> folder_flags,
                                             const RowExtensionFn& row_extension) {
  std::vector<EntryId> marks;
  marks.reserve(ids.size());
  for (EntryId id : ids) {
    const bool folder = id < folder_flags.size() && folder_flags[id] != 0;
    switch (request.kind) {
      case ExclusionRequestKind::folder_path:
        if (folder) {
          marks.push_back(id);
        } else if (id < parents.size() && parents[id] != kNoEntry) {
          // Two selected files of one folder mark it twice; the mask builder just sets the same
          // byte again.
          marks.push_back(parents[id]);
        }
        break;
      case ExclusionRequestKind::extension:
        // An empty function is tested first, since calling it would throw.
        if (!folder && row_extension) {
          auto ext = row_extension(id);
          if (ext && iequals_ascii(*ext, request.value)) marks.push_back(id);
        }
        break;
      case ExclusionRequestKind::name:
        marks.push_back(id);
        break;
      case ExclusionRequestKind::folder_start:
        if (folder) marks.push_back(id);
        break;
      case ExclusionRequestKind::custom_rule:
        break;
    }
  }
  return marks;
}

}  // namespace nv
