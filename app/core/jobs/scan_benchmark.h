#pragma once
// The scan benchmark (`nvfind --bench-scan FOLDERS ...`): indexes chosen
// folders into a fresh in-memory index with the program's own scan
// (scan/scan.h: each folder a target, one pool task per folder merging under
// the write lock), builds the name order, serialises the index into a sink
// that only counts bytes, and prints timings and sizes on standard output; with
// --bench-verify it indexes the folders a second time with the other
// lower-casing path and compares the two indexes (under --bench-limit-mb the
// second index is the first one's entries inserted again, since a walk cut by
// the limit stops where the threads' timing puts it). Nothing is read from or
// written to the user's index folder or settings.
//
// The lock line reads the scan's write lock summed over the pool's threads:
// "append/collector seconds" the time held, lock_wait the time waited for it,
// max_lock the longest single hold (what a search could have waited at most).
//
// Options are in scan_benchmark_options.h. Output, one line each:
//   walk seconds=S entries=N entries/s=R skipped=P
//   append/collector seconds=S lock_wait=S max_lock=S (overlaps walk)
//   sort seconds=S
//   cache_save seconds=S bytes=B sink=memory-no-disk
//   total seconds=S legacy=B threads=T file_table_sources=0
//   index heap_bytes=H peak_collector_heap=H bytes/entry=X malloc_bytes/entry=X peak_rss_bytes/entry=X
//         live=L limit_mb=M limit_hit=B   (one line)
//   count ext=E names=N walk_packages=B               (with --bench-count-ext)
//   equality exact=true entries=N folders=F skipped=P (with --bench-verify)
//
// malloc_bytes/entry is what malloc has handed out while the index lives, and
// peak_rss_bytes/entry the process's largest resident size, each less the same
// figure of a run over an empty folder made first (the program itself, the
// scan's threads), divided by the entries; malloc_bytes/entry is 0 where the
// allocator does not report (under the address sanitizer).
//
// Runs on the calling thread plus the scan pool.

#include <expected>
#include <span>
#include <string>
#include <vector>

namespace nv {

// The whole report text, or the error text (argument errors before anything
// is indexed; "entry equality failed"; a serialisation error's own text).
std::expected<std::string, std::string> scan_benchmark_report(std::span<const std::string> args);

// Runs the benchmark that the options beginning "--bench-" in `args` (the whole
// command line, program path first) describe and prints the report on standard
// output. Returns nothing on success, or an error text that `main` prints
// after "bench: " before it exits with status 2.
std::expected<void, std::string> run_scan_benchmark(const std::vector<std::string>& args);

}  // namespace nv
