#include "core/jobs/scan_benchmark.h"

#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>

#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/index_compare.h"
#include "core/scan/memory_limit.h"
#include "core/jobs/scan_benchmark_options.h"
#include "core/jobs/scan_benchmark_sink.h"
#include "core/jobs/archive_index.h"
#include "core/scan/scan.h"
#include "core/rules/exclusion_matcher.h"
#include "core/settings/settings_matcher.h"
#include "core/settings/settings.h"

namespace nv {
namespace {

using Clock = std::chrono::steady_clock;

struct BenchRun {
  SharedIndex index;
  std::shared_ptr<IndexProgress> progress;
  std::shared_ptr<ScanStats> stats;
  double scan_seconds = 0;  // the whole scan, name order included
};

double seconds_of(std::uint64_t ns) { return static_cast<double>(ns) / 1e9; }

// The folders indexed by the program's own scan, into a fresh index: each
// folder a target of its own, no standard folders first, nothing saved.
BenchRun index_once(const ScanBenchOptions& o, const ExclusionMatcher& matcher, bool lowercase_shortcut) {
  BenchRun run{make_shared_index(), new_index_progress(), std::make_shared<ScanStats>(), 0};
  run.progress->memory_limit = o.limit_mb * kMiB;
  ScanJob job;
  job.index = run.index;
  job.progress = run.progress;
  job.sources = o.folders;
  job.matcher = matcher;
  job.standard_folders = std::vector<std::string>{};
  job.threads = o.threads.value_or(0);
  job.lowercase_shortcut = lowercase_shortcut;
  job.stats = run.stats;
  job.list_archives = [](const SharedIndex& index, IndexProgress& p, const ExclusionMatcher& m) {
    list_archives_into_index(index, p, m);
  };
  const auto start = Clock::now();
  run_scan(job);
  run.scan_seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return run;
}

// The entries of `from`, inserted afresh at their ids with the other
// lower-casing: what a second walk would give, without walking. A walk cut
// short by the memory limit stops at a point that depends on how the pool's
// threads ran, so two walks under a limit hold different parts of the tree.
BenchRun reinsert(const BenchRun& from, bool lowercase_shortcut) {
  BenchRun run{make_shared_index(), new_index_progress(), std::make_shared<ScanStats>(), 0};
  auto r = from.index->read();
  auto w = run.index->write();
  std::vector<EntryId> removed;
  for (std::uint64_t i = 0; i < r->entry_total(); ++i) {
    const auto id = static_cast<EntryId>(i);
    const EntryRecord& rec = r->record(id);
    w->insert_entry(id, r->name(id), rec.parent, rec.folder(), rec.size, rec.mtime, lowercase_shortcut);
    if (!rec.live()) removed.push_back(id);
  }
  if (!removed.empty()) w->remove_entries(removed);
  return run;
}

ExclusionMatcher bench_matcher(const ScanBenchOptions& o) {
  ExclusionMatcher m;
  if (o.default_skips) m = build_exclusion_matcher(Settings{});
  m.look_inside_packages = o.walk_packages;
  return m;
}

std::vector<std::string> sorted_retry_paths(const BenchRun& run) {
  std::vector<std::string> paths;
  auto r = run.index->read();
  for (EntryId id : run.progress->retry_folders.get())
    if (id < r->entry_total()) paths.push_back(entry_path(*r, id));
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::uint64_t live_folders(const BenchRun& run) {
  auto r = run.index->read();
  return r->folder_count() + r->archive_folder_count();
}

bool same_records(const BenchRun& a, const BenchRun& b) {
  {
    auto ra = a.index->read();
    auto rb = b.index->read();
    if (index_records_for_compare(*ra) != index_records_for_compare(*rb)) return false;
  }
  return live_folders(a) == live_folders(b);
}

// Two walks of the same tree: the same records, and the same account of the
// walk itself.
bool same_index(const BenchRun& a, const BenchRun& b) {
  if (!same_records(a, b)) return false;
  const IndexProgress &pa = *a.progress, &pb = *b.progress;
  return pa.problem_count.load() == pb.problem_count.load() &&
         sorted_retry_paths(a) == sorted_retry_paths(b) && pa.count.load() == pb.count.load() &&
         pa.total.load() == pb.total.load() && pa.done.load() == pb.done.load() &&
         pa.completed_sources.get() == pb.completed_sources.get();
}

const char* yes_no(bool b) { return b ? "true" : "false"; }

// What the process holds: bytes handed out by malloc (small blocks and mapped
// ones), and the largest resident size it has had so far.
struct MemoryMark {
  std::uint64_t heap = 0;
  std::uint64_t peak_rss = 0;
};

MemoryMark memory_mark() {
  const struct mallinfo2 m = mallinfo2();
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return {m.uordblks + m.hblkhd, static_cast<std::uint64_t>(u.ru_maxrss) * 1024};
}

// The marks of the same run over an empty folder (what the program, the
// scan's threads and an index of one entry hold), taken while its index
// lives; the report takes them off, so that its figures per entry mean the
// index and the scan of the entries.
MemoryMark empty_run_mark(const ScanBenchOptions& o, const ExclusionMatcher& matcher) {
  std::string dir = (std::filesystem::temp_directory_path() / "nvfind-bench-empty.XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) return memory_mark();
  ScanBenchOptions empty = o;
  empty.folders = {dir};
  MemoryMark mark;
  {
    BenchRun run = index_once(empty, matcher, o.lowercase_shortcut());
    mark = memory_mark();
  }
  ::rmdir(dir.c_str());
  return mark;
}

// Bytes per entry above the empty run's mark (0 below it).
double net_per_entry(std::uint64_t now, std::uint64_t empty, std::uint64_t entries) {
  return static_cast<double>(now > empty ? now - empty : 0) / static_cast<double>(std::max<std::uint64_t>(entries, 1));
}

}  // namespace

std::expected<std::string, std::string> scan_benchmark_report(std::span<const std::string> args) {
  std::expected<ScanBenchOptions, std::string> parsed = parse_scan_bench_options(args);
  if (!parsed) return std::unexpected(parsed.error());
  const ScanBenchOptions& o = *parsed;
  const ExclusionMatcher matcher = bench_matcher(o);
  const MemoryMark empty_mark = empty_run_mark(o, matcher);

  const auto start = Clock::now();
  BenchRun run = index_once(o, matcher, o.lowercase_shortcut());
  const IndexProgress& p = *run.progress;

  const auto save_start = Clock::now();
  Result<std::uint64_t> bytes;
  {
    auto r = run.index->read();
    bytes = serialize_index_to_counting_sink(*r, *run.progress);
  }
  if (!bytes) return std::unexpected(bytes.error().message());
  const double save_seconds = std::chrono::duration<double>(Clock::now() - save_start).count();
  const double total_seconds = std::chrono::duration<double>(Clock::now() - start).count();

  std::uint64_t entries, live, heap;
  const MemoryMark mark = memory_mark();
  {
    auto r = run.index->read();
    entries = r->entry_total();
    live = r->live_count();
    heap = r->index_memory_estimate();
  }
  const ScanStats& st = *run.stats;
  const double sort_seconds = seconds_of(st.name_order_ns.load());
  const double walk_seconds = std::max(0.0, run.scan_seconds - sort_seconds);
  std::string out;
  out += fmt::format("walk seconds={:.6f} entries={} entries/s={:.0f} skipped={}\n", walk_seconds, entries,
                     walk_seconds > 0 ? static_cast<double>(entries) / walk_seconds : 0.0, p.problem_count.load());
  out += fmt::format("append/collector seconds={:.6f} lock_wait={:.6f} max_lock={:.6f} (overlaps walk)\n",
                     seconds_of(st.hold_ns.load()), seconds_of(st.wait_ns.load()), seconds_of(st.max_hold_ns.load()));
  out += fmt::format("sort seconds={:.6f}\n", sort_seconds);
  out += fmt::format("cache_save seconds={:.6f} bytes={} sink=memory-no-disk\n", save_seconds, *bytes);
  out += fmt::format("total seconds={:.6f} legacy={} threads={} file_table_sources={}\n", total_seconds,
                     yes_no(o.legacy), st.threads.load(), 0);
  out += fmt::format(
      "index heap_bytes={} peak_collector_heap={} bytes/entry={:.1f} malloc_bytes/entry={:.1f} "
      "peak_rss_bytes/entry={:.1f} live={} limit_mb={} limit_hit={}\n",
      heap, p.memory_peak.load(), static_cast<double>(heap) / static_cast<double>(std::max<std::uint64_t>(entries, 1)),
      net_per_entry(mark.heap, empty_mark.heap, entries), net_per_entry(mark.peak_rss, empty_mark.peak_rss, entries),
      live, o.limit_mb, yes_no(p.memory_limit_reached.load()));

  if (o.count_ext) {
    std::string suffix = ".";
    suffix += to_lower(*o.count_ext);
    std::uint64_t names;
    {
      auto r = run.index->read();
      names = count_names_with_suffix(*r, 0, static_cast<EntryId>(r->entry_total()), suffix);
    }
    out += fmt::format("count ext={} names={} walk_packages={}\n", *o.count_ext, names, yes_no(o.walk_packages));
  }

  if (o.verify) {
    ScanBenchOptions flipped = o;
    flipped.legacy = !o.legacy;
    const bool limited = o.limit_mb != 0;
    BenchRun other = limited ? reinsert(run, flipped.lowercase_shortcut())
                             : index_once(flipped, matcher, flipped.lowercase_shortcut());
    if (!(limited ? same_records(run, other) : same_index(run, other)))
      return std::unexpected(std::string("entry equality failed"));
    out += fmt::format("equality exact=true entries={} folders={} skipped={}\n", entries, live_folders(run),
                       p.problem_count.load());
  }
  return out;
}

std::expected<void, std::string> run_scan_benchmark(const std::vector<std::string>& args) {
  std::expected<std::string, std::string> report = scan_benchmark_report(args);
  if (!report) return std::unexpected(report.error());
  std::fwrite(report->data(), 1, report->size(), stdout);
  std::fflush(stdout);
  return {};
}

}  // namespace nv
