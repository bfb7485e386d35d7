#pragma once
// The scan benchmark's pipelined index: walker tasks on the "scan-{i}" pool
// list folders with list_folder() and hand their rows, with ids reserved in
// advance, to one collector thread that alone inserts into the store. Folder
// listing never touches the index lock, and inserts are gathered into groups
// of more than 32,767 rows per write lock, so the lock statistics show how
// long searches would be held up during a scan.
//
// Why it terminates: every walker task belongs to the task group of its
// folder and spawns only into it; the folder loop waits for the group. The
// channel to the collector holds at most 64 batches, so a walker waits while
// it is full; the collector never waits on a walker, so the walkers always
// drain. After the last folder the channel is closed, and the collector ends
// once it is empty.
//
// Why rows land at their ids: the channel hands a walker its rows' ids under
// the same mutex that queues its batches, so batches reach the collector in
// id order, and a folder's row is always inserted before its children's.
//
// Threads: the caller's thread runs the folder loop; walkers run on the pool;
// one collector thread owns every insert.

#include <cstdint>
#include <span>
#include <string>

#include "core/scan/folder_listing.h"
#include "core/index/job_state.h"
#include "core/scan/scan_job.h"
#include "core/index/shared_index.h"
#include "core/rules/exclusion_matcher.h"

namespace nv {

// Rows per batch a walker sends; rows gathered before the collector inserts.
inline constexpr std::size_t kPipelineBatchRows = 4096;
inline constexpr std::size_t kCollectorGroupRows = 32767;
inline constexpr std::size_t kPipelineChannelBatches = 64;

struct PipelineOptions {
  unsigned threads = 0;            // 0: the scan pool's size rule
  bool lowercase_shortcut = true;  // insert_entry's ASCII fast path
  FolderLister lister;             // empty: list_folder()
  ListArchivesFn list_archives;    // empty: compressed files are not listed
};

struct PipelineStats {
  double walk_seconds = 0;       // folder loop, collector drained, retry times cleared
  double apply_seconds = 0;      // the collector's time under the write lock
  double lock_wait_seconds = 0;  // the collector's time waiting for the write lock
  double max_lock_seconds = 0;   // its longest single hold
  double sort_seconds = 0;       // compressed files and the name order
  unsigned threads = 0;
};

// Indexes `folders` into the index, one after the other. Publishes on the
// progress: count (rows sent), total/done (folders), problem_count and
// retry_folders (listings failed other than for permission), current_folder,
// source_number, current_source, completed_sources, memory_peak,
// memory_limit_reached, phase 2 for the name order, finished when stopped.
PipelineStats run_pipelined_index(const SharedIndex& index, IndexProgress& progress, const ExclusionMatcher& matcher,
                                  std::span<const std::string> folders, const PipelineOptions& options);

}  // namespace nv
