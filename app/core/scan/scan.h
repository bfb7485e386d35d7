#pragma once
// The scan: fills the index with every file and folder of the chosen sources,
// target by target (scan_targets.h), saving index.bin and its side files after
// every target so an interrupted scan keeps everything finished so far; then
// lists the servers (a save after each), then the members of compressed files
// when index_archives is on, then builds the name order.
//
// Called by the indexing thread (index_thread.h), which then saves once more.
// Results are the index, the side files and the job's IndexProgress: count,
// total/done, phase (0 scanning, 3 saving, 2 name order), the current folder
// and source, quick_stage, root_expected/root_listed, problem_count and
// retry_folders (listings that failed for another reason than a denied
// permission), memory_peak, memory_limit_reached, completed_sources and
// save_error (the text of a failed save).
//
// Control, from any thread through the progress: `paused` holds the scan
// between folders and batches (sleeping in 40 ms steps); `end_scan` ("Stop
// indexing") and `memory_limit_reached` let listings under way finish but start
// no new folder, batch, target or server; `stop` also makes listings under way
// return "cancelled". In all three cases compressed files are skipped and the
// name order is still built, so what was indexed stays searchable.
//
// Covered roots: the targets and servers the index holds completely (read
// from index.sources when the index already has live entries); a covered
// target is skipped, and a covered folder met inside another target is not
// entered again. A target counts as covered only when it ended without any of
// the three flags and without a new problem folder.
//
// Threads: the caller's thread runs the target loop and the saves; folder
// tasks run on the "scan-{i}" pool; the target loop waits for all of a
// target's tasks before it saves, so no task runs during a save.

#include <span>
#include <string>
#include <vector>

#include "core/scan/scan_job.h"
#include "core/scan/scan_targets.h"

namespace nv {

// Splits the sources, builds the targets from the standard folders and the
// local roots, and runs scan_roots().
void run_scan(const ScanJob& job);

// The whole scan over prepared targets and server texts.
void scan_roots(const ScanJob& job, std::span<const std::string> servers, std::span<const ScanTarget> targets);

}  // namespace nv
