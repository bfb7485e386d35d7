#pragma once
// HiddenMask: the entries that the instant exclusion projection hides from
// the displayed results while the index itself is still being brought in line
// with new exclusion rules (exclusion_apply.h runs on a worker meanwhile).
//
// A shared byte list indexed by EntryId: 1 hidden, 0 visible; ids at or beyond
// its length are visible. Its length is the length of the parents list of the
// result on display when it was made. Null or empty means that no projection
// is in force. A mask never changes once made: every projection makes a new
// one, which replaces the whole mask in force, so the mask holds the marks of
// the latest projection only.
//
// Building a mask takes one pass over the marks and one over the parents list;
// no search and no index access, so the rows vanish in the frame the user
// asked. Pure functions; the window calls them on its own thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/index/entry_record.h"
#include "core/rules/exclusion_request.h"

namespace nv {

using HiddenMask = std::shared_ptr<const std::vector<std::uint8_t>>;

// Whether the mask hides `id` (false for a null mask and for ids beyond it).
inline bool mask_hides(const HiddenMask& mask, EntryId id) {
  return mask && id < mask->size() && (*mask)[id] != 0;
}

// Whether a projection is in force that hides at least one entry.
bool mask_hides_any(const HiddenMask& mask);

// The mask of `marks`: n = parents.size() bytes, each marked id below n set,
// then one ascending pass that hides every entry whose parent has a smaller id
// and is hidden. That hides every descendant of a marked folder whose chain of
// folders down to it has ascending ids, which is how the index hands out ids;
// a parent with a greater id passes nothing on, and kNoEntry is never smaller.
HiddenMask build_hidden_mask(std::span<const EntryId> marks, std::span<const std::uint32_t> parents);

// The extension text the results table prepared for a file row (the row text
// cache), or nothing when it has not prepared that row.
using RowExtensionFn = std::function<std::optional<std::string_view>(EntryId id)>;

// The entries an "Exclude from index" request marks among the selected ids,
// with the folder flags and parents of the result on display (ids beyond them
// count as files without a parent):
//  - folder path: a folder marks itself, a file its parent;
//  - extension: a file whose prepared extension text has the request's length
//    and equals it with ASCII letters compared without regard to case; never a
//    folder, nor a file whose row was not prepared;
//  - name: every id marks itself;
//  - folder start: folders mark themselves, files nothing;
//  - custom rule: nothing.
std::vector<EntryId> exclusion_request_marks(const ExclusionRequest& request, std::span<const EntryId> ids,
                                             std::span<const std::uint32_t> parents,
                                             std::span<const std::uint8_t> folder_flags,
                                             const RowExtensionFn& row_extension);

}  // namespace nv
