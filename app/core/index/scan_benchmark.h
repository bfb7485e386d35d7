#pragma once
// The scan benchmark (`nvfind --bench-scan FOLDERS ...`): indexes chosen folders
// into a fresh in-memory index, without touching the user's index or settings,
// and prints timings and sizes on standard output.

#include <expected>
#include <string>
#include <vector>

namespace nv {

// Runs the benchmark that the options beginning "--bench-" in `args` (the whole
// command line, program path first) describe. Returns nothing on success, or an
// error text that `main` prints after "bench: ".
std::expected<void, std::string> run_scan_benchmark(const std::vector<std::string>& args);

}  // namespace nv
