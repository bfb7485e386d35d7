#pragma once
// Bringing a loaded index in line with changed exclusion rules, without a
// rebuild.
//
// apply_exclusions_to_index removes at once every entry the new rules exclude,
// then lists again, one level at a time, the folders that the old rules kept
// out and the new ones let in (only those named by a removed path rule, unless
// `full_rescan` asks for every live local folder when a general rule went), and
// merges what it finds. Two callers run it on their own worker thread: the
// exclusions update worker (exclusions_update.h, full_rescan on) and the
// saved-index loader (saved_index_loader.h, full_rescan off).
//
// Outcome: the number of entries added, changed or removed; the job's
// save_error holds a text when the listing of a folder failed, or when the run
// was stopped or ran into the memory limit (the last text written wins). Any
// text there means a failed run that its caller reports and does not save. It
// never fails otherwise: listing errors are counted in problem_count.
//
// Folder times are markers here: a folder whose listing is pending or was left
// incomplete has kMissingTime; a folder listed and merged completely gets its
// own modification time read from disk, as a scan gives it.
//
// Listing folders again and merging them (exclusion_relist.h): each folder's
// listing goes in as one FolderDiff, compared with the indexed children as
// every re-listing compares them.
//
// Locking: the SharedIndex lock is taken in short steps and never held while a
// folder is read from disk: the write lock for the whole removal pass, the read
// lock to collect and to resolve the folders, and per folder the read lock for
// a removed test and the write lock for its merge. Searches run in between.
// The job's paused, stop and end_scan flags are honoured between folders;
// end_scan and the memory limit are tested once more under the write lock
// before each folder's listing goes in, so a folder goes in whole or not at
// all: one cut short keeps the missing time that marks it incomplete, and a
// single large folder may take the index past the limit by its own size.
// Callers make the run exclusive (the update worker holds update_lock; the
// loader owns a private index).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/scan/folder_listing.h"
#include "core/index/index_store.h"
#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/rules/exclusion_matcher.h"
#include "core/settings/settings.h"

namespace nv {

// A folder to list again, as the rules name it. Typed path rules compare
// lower-cased, so their text may differ from the folder's name in letter case
// (`any_case`): such a folder is looked up in the index and on disk without
// regard to case, and every folder that matches is listed.
struct RescanPath {
  std::string path;
  bool any_case = false;

  bool operator==(const RescanPath&) const = default;
};

// One folder to list again. Exactly one of three forms: `folder` set (the live
// entry exists); `anchor` set (no entry; the deepest live folder above it);
// neither (a source root whose root entry was removed).
struct RescanItem {
  std::string path;
  std::optional<EntryId> folder;
  std::optional<EntryId> anchor;
  bool any_case = false;  // the part of `path` below the anchor may differ in letter case

  bool operator==(const RescanItem&) const = default;
};

// Whether two matchers exclude the same things: equal skip_hidden and
// skip_system, and equal sets of rule keys for folder rules with preset folder
// rules, file rules with preset file rules, and include-only rules. Order and
// duplicates do not matter; look_inside_packages and index_archives are not
// compared.
bool matchers_equivalent(const ExclusionMatcher& a, const ExclusionMatcher& b);

// Removes every live entry the matcher excludes, with everything below it, in
// one pass over the ids; gives the number of entries removed. The store form
// expects the caller to hold the write lock; the SharedIndex form takes it.
std::uint64_t remove_excluded_entries(IndexStore& store, const ExclusionMatcher& matcher);
std::uint64_t remove_excluded_entries(const SharedIndex& index, const ExclusionMatcher& matcher);

// The folders to list again after the rules went from `old_rules` to
// `new_rules`: the folders of removed exact and literal path rules (the parent
// folder for a file rule; exact ones `any_case`); with `full_rescan`, when a
// general rule, a skip flag or the include-only rules changed, also every live
// local folder (not those inside compressed files, which have no folder on
// disk) and then every removed local root. Texts equal once trailing "/" and
// "\" are removed appear once. REQUIRES: the read lock.
std::vector<RescanPath> folders_to_rescan(const IndexStore& store, const ExclusionMatcher& old_rules,
                                          const ExclusionMatcher& new_rules, bool full_rescan);

// The folder list turned into items, in order: paths the new rules exclude are
// dropped, each path is found in the index (its entry, the deepest live folder
// above it, or a removed local root that covers it; without regard to case for
// `any_case` paths), and items naming the same folder are kept once.
// REQUIRES: the read lock.
std::vector<RescanItem> resolve_rescan_items(const IndexStore& store, std::span<const RescanPath> paths,
                                             const ExclusionMatcher& new_rules);

// Writes the outcome text of a run that ended early into save_error: the
// memory-limit text when memory_limit_reached is raised, else "Indexing
// stopped | {count} items indexed; some folders are incomplete".
void exclusion_outcome_message(IndexProgress& job, std::uint64_t live_count);

// The whole application (see above). Folders are read with `lister`, or with
// list_folder() when it is empty. `own_data_folders` (lower-cased, as
// own_data_folders() gives them) are never listed in, as a scan leaves them
// out; an entry of one met in a listed folder goes.
std::uint64_t apply_exclusions_to_index(const SharedIndex& index, IndexProgress& job,
                                        const ExclusionMatcher& old_rules, const ExclusionMatcher& new_rules,
                                        bool full_rescan, const FolderLister& lister = {},
                                        std::span<const std::string> own_data_folders = {});

// apply_exclusions_to_index with matchers built from the two settings records
// and full_rescan on: the exclusions update worker's form.
std::uint64_t apply_exclusion_change(const SharedIndex& index, IndexProgress& job, const Settings& old_settings,
                                     const Settings& new_settings, const FolderLister& lister = {},
                                     std::span<const std::string> own_data_folders = {});

}  // namespace nv
