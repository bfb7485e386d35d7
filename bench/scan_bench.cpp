// The scan (run_scan, the same one `nvfind --bench-scan` times) as searches
// meet it: a first scan into an empty index, then a rescan of the unchanged
// tree into the same index (every folder merged against what the index
// holds), while a reader takes the read lock every millisecond the way
// searches would.
//
//   scan_bench FOLDER [threads]
//
// Prints both times, entries per second, and the longest wait of the reader.
// Make a tree with bench/make_tree.py; build in Release to measure.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/scan/scan.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: scan_bench FOLDER [threads]\n");
    return 2;
  }
  nv::SharedIndex index = nv::make_shared_index();
  std::atomic<bool> done = false;
  std::atomic<double> longest_wait = 0;
  std::thread reader([&] {
    while (!done) {
      const auto t = Clock::now();
      { auto r = index->read(); }
      const double waited = seconds_since(t);
      if (waited > longest_wait) longest_wait = waited;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (const char* round : {"first", "rescan"}) {
    nv::ScanJob job;
    job.index = index;
    job.progress = nv::new_index_progress();
    job.sources = {argv[1]};
    job.standard_folders = std::vector<std::string>{};
    job.threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 0;
    const auto t = Clock::now();
    nv::run_scan(job);
    const double s = seconds_since(t);
    const auto live = index->read()->live_count();
    std::printf("%s scan seconds=%.3f entries=%llu entries/s=%.0f problems=%llu\n", round, s,
                static_cast<unsigned long long>(live), static_cast<double>(live) / s,
                static_cast<unsigned long long>(job.progress->problem_count.load()));
  }
  done = true;
  reader.join();
  std::printf("reader longest wait for the read lock=%.6f s\n", longest_wait.load());
  return 0;
}
