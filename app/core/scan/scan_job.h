#pragma once
// What one scan is given: the index to fill, the job's progress, the sources,
// the rules, and the seams through which it reaches neighbours that are built
// elsewhere (saving the index file and its side files, the change tracking's
// journal, server listing, compressed-file listing) or that tests replace (the
// folder listing).
//
// A ScanJob is a value the indexing thread owns for the length of the scan; the
// scan copies what its pool tasks share. Every seam may be left empty: an
// empty storage saves nothing (and "succeeds"), an empty server lister lists
// no server, an empty archive lister lists no compressed file, an empty folder
// lister means list_folder().

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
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

namespace nv {

// The index file and its side files as the scan sees them.
struct ScanStorage {
  // Writes index.bin, then index.key, then index.sources listing `covered`,
  // each only after the one before succeeded; the first error. Called with
  // the read lock of the index held.
  std::function<Result<void>(const IndexStore& store, std::span<const std::string> covered)> save;
  // The covered roots recorded in index.sources for the current index.bin and
  // key; nothing when there is no valid file.
  std::function<std::optional<std::vector<std::string>>()> read_covered;
  // Called after every successful save (the change tracking records its
  // journal positions; a failure there goes into save_error by itself).
  std::function<void()> after_save;
};

// What the scan hands a server lister, fixed for scans.
struct ServerListLimits {
  std::uint64_t connections = 4;
  std::uint64_t max_file_bytes = 268435456;  // 256 MiB
  std::chrono::milliseconds time_limit{30000};
};

// Lists one server into the index; true only when its whole tree was listed,
// nothing interrupted it and the listing was merged.
using IndexServerFn = std::function<bool(const SharedIndex& index, IndexProgress& progress,
                                         const ExclusionMatcher& matcher, std::string_view server_text,
                                         const ServerListLimits& limits)>;

// Lists the members of the compressed files of the index into it.
using ListArchivesFn =
    std::function<void(const SharedIndex& index, IndexProgress& progress, const ExclusionMatcher& matcher)>;

// What the scan benchmark reads of a scan: its time under the index's write
// lock and waiting for it (summed over the pool's threads), the longest single
// hold, the time of the name order, and the pool's size.
struct ScanStats {
  std::atomic<std::uint64_t> hold_ns{0};
  std::atomic<std::uint64_t> wait_ns{0};
  std::atomic<std::uint64_t> max_hold_ns{0};
  std::atomic<std::uint64_t> name_order_ns{0};
  std::atomic<unsigned> threads{0};
};

struct ScanJob {
  SharedIndex index;
  std::shared_ptr<IndexProgress> progress;
  // Local paths and server path texts, as index_sources() gives them.
  std::vector<std::string> sources;
  ExclusionMatcher matcher;
  // The program's own data folders (lower-cased, as own_data_folders() gives
  // them): never entered or indexed.
  std::vector<std::string> own_data_folders;
  // The quick candidates: the existing standard user folders, home last.
  // nullopt: existing_standard_user_folders() of this process.
  std::optional<std::vector<std::string>> standard_folders;
  // Threads of the "scan-{i}" pool; 0: the pool size rule.
  unsigned threads = 0;
  // insert_entry's shortcut for plain ASCII names (off: every name lower-cased
  // the full way; the benchmark compares the two).
  bool lowercase_shortcut = true;
  // Filled when set (the scan benchmark); null: nothing is timed.
  std::shared_ptr<ScanStats> stats;

  ScanStorage storage;
  FolderLister lister;          // empty: list_folder()
  IndexServerFn index_server;   // empty: servers are not listed
  ListArchivesFn list_archives; // empty: compressed files are not listed
};

}  // namespace nv
