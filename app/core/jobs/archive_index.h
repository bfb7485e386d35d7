#pragma once
// Listing compressed files into the index: every compressed file of the index
// that has not been listed yet gets its members as child entries, so a search
// finds names inside zip, 7z, tar, tar.gz, gz and RAR files like any other.
//
// Called by the scan after its folders are walked (only when it was neither
// stopped, ended early nor stopped by its memory limit) and by the scan
// benchmark at its end; both ignore the count it gives. A compressed file that
// changes later is listed again by the change applier, which calls
// list_archive_members() itself.
//
// Threads and locks: runs on the calling indexing thread and blocks until the
// listing ends. Candidates are collected under one read lock; files are read
// on the "archive-{i}" pool (at most 4 threads) with no lock held; each batch
// of at most 32 files is merged through apply_folder_diffs() under one short
// write lock, so searches wait at most for one batch's merge. The pool lives
// for the call only.
//
// Controls (the job's IndexProgress): pause is honoured before every batch
// and every file (a file already being read is finished); stop ends the
// listing after the running batch without merging it; end_scan ("Stop
// indexing") merges the running batch and then ends; the memory test ends the
// listing before merging a batch that would pass the budget, raising
// memory_limit_reached. What earlier batches added stays.
//
// Progress written: phase 5, total (candidates), done (+1 per file handled,
// from the pool threads), current_folder (the batch's first path, only when
// its mutex is free), count (live entries after each merge), archives_failed
// (files that gave no listing, whatever the reason) and archives_cut (files
// listed incompletely). A file that gives no listing, or an empty one, gets no
// children and so is a candidate again at the next call.

#include <cstdint>
#include <functional>
#include <string>

#include "core/archive/archive_member.h"
#include "core/index/index_store.h"
#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/rules/exclusion_matcher.h"

namespace nv {

// Lists one compressed file (list_archive_members, or a test's own).
using ArchiveLister = std::function<ArchiveResult(const std::string& path, const ArchiveLimits& limits)>;

struct ArchiveIndexOptions {
  ArchiveLister lister;     // empty: list_archive_members
  unsigned processors = 0;  // 0: as the system reports (the pool takes 1 to 4 threads of them)
};

// Files per batch: merged under one write lock.
inline constexpr std::size_t kArchiveBatchSize = 32;

// Lists every candidate into the index as described above; gives the change
// count that apply_folder_diffs() reported over all batches (0 when nothing
// was done, and at once when the matcher's index_archives is off).
std::uint64_t list_archives_into_index(const SharedIndex& index, IndexProgress& progress,
                                       const ExclusionMatcher& matcher, const ArchiveIndexOptions& options = {});

// Whether the entry is a compressed file still to list: live, not a folder,
// its name has a compressed-file kind, it has no live child, does not lie
// inside another compressed file and is not below a server root.
// REQUIRES: the read lock of `s`.
bool next_archive_to_list(const IndexStore& s, EntryId id);

}  // namespace nv
