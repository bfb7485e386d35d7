#pragma once
// One folder of a scan: list it from disk without any lock, then merge the
// rows with the folder's children in the index under the write lock, 4,096
// rows per lock, so searches keep running between batches. Unchanged entries
// keep their EntryId (a rescan touches only what changed and the name order
// stays largely valid); files get their new size and time; new children are
// inserted; a child whose kind changed is removed with its subtree and
// inserted again; children no longer on disk are removed.
//
// A folder of up to 4,096 children is merged under one write lock; its
// existing children are read under the first batch's lock and those no row
// took are removed under the last's. The folder's own time is read before it
// is listed.
//
// Merging is serial under the one write lock while listing is parallel, so a
// task does not wait for the lock: it hands its listing (names packed in one
// text) to a queue, and whichever task finds nobody merging merges everything
// queued, several small folders per lock, then goes back to listing. A merge
// spawns the tasks of the folder's subfolders. (scan_folder.cpp says why no
// listing is lost on the way.)
//
// Rows are matched to existing children one to one (listing_match.h): several
// children may share a name (two on-disk names that differ only in bytes that
// are not UTF-8 become one text), and each row takes one of them, so a rescan
// of an unchanged folder changes nothing and adds no duplicate.
//
// Threads: scan_folder runs as a task of the scan pool and spawns one task
// per subfolder into the same task group; the target loop waits for the group,
// so the pool terminates once every folder reachable from the target (less the
// covered ones, links, network mounts and excluded folders) has been merged or
// given up. The lock is never held while listing or waiting for a pause.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <oneapi/tbb/task_group.h>

#include "core/index/entry_record.h"
#include "core/scan/folder_chain.h"
#include "core/scan/folder_listing.h"
#include "core/index/job_state.h"
#include "core/scan/scan_job.h"
#include "core/index/shared_index.h"
#include "core/rules/exclusion_matcher.h"

namespace nv {

// Rows merged per write lock.
inline constexpr std::size_t kScanBatchRows = 4096;

struct MergeQueue;  // listings waiting for the write lock (scan_folder.cpp)

// What every folder task of one target shares (one per target).
struct ScanContext {
  SharedIndex index;
  IndexProgress* progress = nullptr;
  ExclusionMatcher matcher;
  // normalized_root_set() of the covered roots as they stood when the target
  // started: folders the walk does not enter again.
  std::unordered_set<std::string> covered;
  // Lower-cased own data folders and their lower-cased last components.
  std::vector<std::string> own_data_folders;
  std::vector<std::string> own_folder_names;
  FolderLister lister;      // a test's lister; unused when own_listing
  bool own_listing = true;  // list_open_folder() on the folder the task opened
  tbb::task_group* group = nullptr;
  std::shared_ptr<ScanStats> stats;  // null: the lock is not timed
  bool lowercase_shortcut = true;
  std::shared_ptr<MergeQueue> merges;
};

std::shared_ptr<ScanContext> make_scan_context(const ScanJob& job, std::span<const std::string> covered_roots,
                                               tbb::task_group& group);

// Whether any of the three flags that end a scan is raised.
bool scan_should_end(const IndexProgress& p);

// Finds or makes the entry of a target in the index (write lock held for the
// whole step): the root's entry (a new root named by the root's whole text
// when none is found), then one folder entry per component below the root.
// kNoEntry when the root or a component on the way is excluded.
EntryId place_scan_target(IndexStore& store, const ExclusionMatcher& matcher, std::string_view folder,
                          std::string_view root);

// Scans one folder (path as bytes on disk) whose entry is `id`; spawns its
// subfolders into ctx->group. `ancestors`: the folders the walk went through
// to reach it (none for a target's own folder); a folder among them is not
// entered again.
void scan_folder(std::string path, EntryId id, const std::shared_ptr<ScanContext>& ctx, FolderChain ancestors = {});

// The own data folders a scan keeps out: absolute ones other than "/" (the
// file-system root as a data folder would keep everything out), trailing "/"
// removed.
std::vector<std::string> own_folders_to_skip(std::span<const std::string> own_data_folders);

// Whether a folder (lower-cased path test on "/" boundaries) is one of the
// program's own data folders or lies inside one.
bool is_own_data_folder(std::string_view path, std::span<const std::string> own_data_folders);

}  // namespace nv
