#pragma once
// The second half of applying an exclusion change (exclusion_apply.h):
// listing again, from disk, the folders the old rules kept out and the new
// ones let in, and merging what they hold into the loaded index.
//
// Items are taken in order; each is listed, then, depth first, every folder
// its listing brings in that needs listing too (new folders, and known ones
// whose missing time marks them pending). Each folder's listing is compared
// with its indexed children as every re-listing compares them
// (core/scan/listing_match.h) and goes in as one FolderDiff through
// apply_folder_diffs; a folder missing from the index comes in first as a
// diff of pending folders, one per missing component, whose apply reuses a
// folder that exists by now rather than doubling it; a removed source root
// comes back as a new root entry. The rules, the hidden-entries switch and
// the program's own data folders leave rows out as a scan leaves them out.
//
// Ends early, with the outcome text in save_error (exclusion_outcome_message):
// at stop or end_scan, tested between folders; at end_scan or the memory
// limit, tested once more under the write lock before each folder's listing
// goes in, so a folder goes in whole or not at all: one cut short keeps the
// missing time that marks it incomplete, and a single large folder may take
// the index past the limit by its own size. A folder that cannot be listed
// adds to problem_count and puts its error text in save_error; the run goes
// on.
//
// Threads: the caller's. The SharedIndex lock is never held while the disk is
// read: per folder a read lock for the removed test and one write lock for its
// merge.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/jobs/exclusion_apply.h"
#include "core/rules/exclusion_matcher.h"
#include "core/scan/folder_listing.h"

namespace nv {

// Lists `items` again (with `lister`, or list_folder() when it is empty) and
// merges them; gives the number of entries added, changed or removed.
// `own_data_folders` (lower-cased) are never listed in.
std::uint64_t relist_rescan_items(const SharedIndex& index, IndexProgress& job, const ExclusionMatcher& new_rules,
                                  std::vector<RescanItem> items, const FolderLister& lister,
                                  std::span<const std::string> own_data_folders);

}  // namespace nv
