/*
 * Searches the whole argument list afresh for each option, so order plays no part and an argument
 * that matches no option passes unnoticed. has_flag and option_value both rest on find_option. The
 * numeric options use the two together: an absent option keeps its default, while one that is
 * present without a usable value is an error. The first check that fails returns its text and ends
 * the parse.
 */
#include "core/jobs/scan_benchmark_options.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/base/parse_decimal.h"
#include "core/scan/memory_limit.h"

namespace nv {
namespace {

// The index of the first argument equal to `name`.
std::optional<size_t> find_option(std::span<const std::string> args, std::string_view name) {
  auto it = std::find(args.begin(), args.end(), name);
  if (it == args.end()) return std::nullopt;
  return static_cast<size_t>(it - args.begin());
}

// The argument after the first `name`; nothing when absent or last.
std::optional<std::string> option_value(std::span<const std::string> args, std::string_view name) {
  std::optional<size_t> at = find_option(args, name);
  if (!at || *at + 1 >= args.size()) return std::nullopt;
  return args[*at + 1];
}

bool has_flag(std::span<const std::string> args, std::string_view name) { return find_option(args, name).has_value(); }

bool is_existing_folder(const std::string& path) {
  struct stat st;
  // Any stat failure counts as no folder, a path that may not be reached as much as a missing one.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::uint64_t> parse_bench_number(std::string_view text) { return parse_decimal<std::uint64_t>(text); }

std::expected<ScanBenchOptions, std::string> parse_scan_bench_options(std::span<const std::string> args) {
  ScanBenchOptions o;
  std::optional<std::string> folders = option_value(args, "--bench-scan");
  if (!folders) return std::unexpected(std::string("--bench-scan requires a folder"));
  std::string_view rest = *folders;
  // "a;b" gives "a" and "b". "a;" gives "a" and an empty piece, which the folder check below then
  // refuses, since stat fails on an empty path.
  while (true) {
    size_t semi = rest.find(';');
    o.folders.emplace_back(rest.substr(0, semi));
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  for (const std::string& f : o.folders)
    if (!is_existing_folder(f)) return std::unexpected("benchmark folder does not exist: " + f);

  if (has_flag(args, "--bench-limit-mb")) {
    std::optional<std::string> text = option_value(args, "--bench-limit-mb");
    std::optional<std::uint64_t> mb = text ? parse_bench_number(*text) : std::nullopt;
    // A limit whose bytes do not fit in 64 bits is no limit anyone meant.
    if (!mb || *mb == 0 || *mb > UINT64_MAX / kMiB)
      return std::unexpected(std::string("--bench-limit-mb needs a number of MiB"));
    o.limit_mb = *mb;
  }
  if (has_flag(args, "--bench-threads")) {
    std::optional<std::string> text = option_value(args, "--bench-threads");
    std::optional<std::uint64_t> n = text ? parse_bench_number(*text) : std::nullopt;
    // The range is tested on the 64-bit value, before the cast: 4294967297 cut to 32 bits would
    // pass as 1.
    if (!n || *n < 1 || *n > 64) return std::unexpected(std::string("threads must be 1..64"));
    o.threads = static_cast<unsigned>(*n);
  }
  o.legacy = has_flag(args, "--bench-legacy");
  o.lowercase_legacy = has_flag(args, "--bench-lowercase-legacy");
  o.default_skips = has_flag(args, "--bench-default-skips");
  o.walk_packages = has_flag(args, "--bench-walk-packages");
  // A missing value is no error here, unlike the numeric options: count_ext just stays empty.
  o.count_ext = option_value(args, "--bench-count-ext");
  o.verify = has_flag(args, "--bench-verify");
  o.schedule_legacy = has_flag(args, "--bench-schedule-legacy");
  o.walker = has_flag(args, "--bench-walker");
  o.file_table = has_flag(args, "--bench-file-table");
  return o;
}

}  // namespace nv
