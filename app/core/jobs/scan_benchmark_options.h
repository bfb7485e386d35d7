#pragma once
// The options of `nvfind --bench-scan FOLDERS ...`, read from the whole
// command line: order free, an option's value is the argument right after it,
// the first occurrence of an option counts. Pure; any thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

struct ScanBenchOptions {
  std::vector<std::string> folders;     // --bench-scan, split at ";"
  std::uint64_t limit_mb = 0;           // --bench-limit-mb; 0: no limit
  std::optional<unsigned> threads;      // --bench-threads 1..64
  bool legacy = false;                  // --bench-legacy: full lower-casing of every name
  bool lowercase_legacy = false;        // --bench-lowercase-legacy: the same
  bool default_skips = false;           // --bench-default-skips: the default exclusion presets
  bool walk_packages = false;           // --bench-walk-packages
  std::optional<std::string> count_ext; // --bench-count-ext VALUE
  bool verify = false;                  // --bench-verify
  // Accepted and carried; they change nothing in the run.
  bool schedule_legacy = false;         // --bench-schedule-legacy
  bool walker = false;                  // --bench-walker
  bool file_table = false;              // --bench-file-table

  // Whether inserts use the lower-case shortcut for plain ASCII names.
  bool lowercase_shortcut() const { return !legacy && !lowercase_legacy; }
};

// An unsigned decimal (a leading "+" accepted); nothing for "", "+", "-", any
// other character, or a value past 64 bits.
std::optional<std::uint64_t> parse_bench_number(std::string_view text);

// The options, or the error text main prints after "bench: ": the folder list
// is checked first (each an existing folder, symbolic links followed), then
// --bench-limit-mb (a whole number of MiB, at least 1, whose bytes fit in 64
// bits), then --bench-threads.
std::expected<ScanBenchOptions, std::string> parse_scan_bench_options(std::span<const std::string> args);

}  // namespace nv
