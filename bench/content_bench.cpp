// Content search speed, in two modes.
//
//   content_bench [MiB of the large file] [small files]
// How fast a content term goes through one large file (streamed, and mapped in
// one piece for comparison) and how much a small file costs from stat to the
// last read. Files are made in TMPDIR (or /tmp) and removed.
//
//   content_bench --tree DIR [--word W] [--runs N] [--no-slow]
// A content search over a whole tree (bench/make_source_tree.py makes one from
// the sources on this machine) beside ripgrep: DIR is scanned into an index,
// then "content:W" and "ext:c content:W" run through the search worker, each
// paired with `rg -l -uuu -i -F W DIR` (with `--iglob '*.c'` for the second),
// ours then rg, N pairs (default 7) after one warm-up pair; printed: both
// medians, the median of the ratios pair by pair, and whether both found the
// same files. Then, unless --no-slow, one-thread ripgrep (`-j1`) and
// `grep -rliF W DIR` for the first query, 3 runs each. W is kasan_poison_slab
// unless given. Warm cache: the warm-up pair reads every file once.
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/release content_bench

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_common.h"
#include "core/base/thread_pool.h"
#include "core/content/content_file.h"
#include "core/content/content_pattern.h"
#include "core/index/entry_names.h"
#include "core/query/search_generation.h"
#include "core/scan/scan.h"
#include "core/search/search_worker.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Text that looks like prose and code, without the words the benchmark looks for.
std::string filler(std::size_t bytes) {
  static const char* const words[] = {"the", "report", "of", "config", "value", "return", "int", "main",
                                      "draft", "while", "for", "data", "lorem", "ipsum", "café", "Ünïcode"};
  std::string out;
  out.reserve(bytes + 16);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  while (out.size() < bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    out += words[state % 16];
    out += (state >> 8) % 11 == 0 ? '\n' : ' ';
  }
  out.resize(bytes);
  return out;
}

void measure(const char* label, const std::string& path, const nv::ContentPattern& pattern, double mib) {
  nv::file_contains(path, pattern);  // warm the page cache
  auto start = Clock::now();
  auto found = nv::file_contains(path, pattern);
  double s = seconds_since(start);
  std::printf("%-44s %8.1f MiB/s  (%s)\n", label, mib / s,
              found ? (*found ? "found" : "not found") : found.error().message().c_str());
}

// ---- Over a tree, beside ripgrep --------------------------------------------

// Runs argv (no shell) and collects the lines of its output. The wall time in
// ms, or -1 when it could not run or failed (exit status above 1; 1 means
// "nothing found" for rg and grep).
double run_lines(const std::vector<std::string>& args, std::set<std::string>& lines) {
  lines.clear();
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipefd[2];
  if (::pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(pipefd[1]);
  std::string out;
  if (rc == 0) {
    char buf[1 << 16];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipefd[0]);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double ms = seconds_since(start) * 1e3;
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  for (std::size_t from = 0, nl; (nl = out.find('\n', from)) != std::string::npos; from = nl + 1)
    lines.insert(out.substr(from, nl - from));
  return ms;
}

// Plays the window: raises the generation, stores it, sends, waits for the
// answer. The time from sending to receiving in ms, and the files found.
class Searcher {
 public:
  explicit Searcher(nv::SharedIndex index) : index_(std::move(index)) {}

  double run(const std::string& text, std::set<std::string>& paths) {
    const std::uint64_t g = ++generation_;
    nv::SortGeneration::store(g);
    nv::SearchRequest r;
    r.query = text;
    r.index = index_;
    r.progress = nv::new_index_progress();
    r.generation = g;
    r.query_key = g;
    r.fold = true;
    const auto start = Clock::now();
    worker_.send(std::move(r));
    for (;;) {
      std::optional<nv::SearchResult> result = worker_.receive_for(std::chrono::minutes(10));
      if (!result) {
        std::fprintf(stderr, "no result from the search worker\n");
        std::exit(1);
      }
      if (result->generation != g) continue;
      const double ms = seconds_since(start) * 1e3;
      paths.clear();
      auto s = index_->read();
      for (nv::EntryId id : *result->ids) paths.insert(nv::entry_path(*s, id));
      return ms;
    }
  }

 private:
  nv::SharedIndex index_;
  nv::SearchWorker worker_;
  std::uint64_t generation_ = nv::SortGeneration::load();
};

// "same files" or what differs, in counts.
std::string compare_files(const std::set<std::string>& ours, const std::set<std::string>& theirs) {
  std::size_t only_ours = 0, only_theirs = 0;
  for (const auto& p : ours) only_ours += theirs.count(p) == 0;
  for (const auto& p : theirs) only_theirs += ours.count(p) == 0;
  if (only_ours == 0 && only_theirs == 0) return "same files";
  return fmt::format("DIFFERENT: {} only ours, {} only rg's", only_ours, only_theirs);
}

int tree_mode(const std::string& dir, const std::string& word, int runs, bool slow) {
  auto start = Clock::now();
  nv::ScanJob job;
  job.index = nv::make_shared_index();
  job.progress = nv::new_index_progress();
  job.sources = {dir};
  job.standard_folders = std::vector<std::string>{};
  nv::run_scan(job);
  std::printf("index: %llu entries of %s in %.0f ms; search pool %u threads of %u processors\n",
              static_cast<unsigned long long>(job.index->read()->live_count()), dir.c_str(),
              seconds_since(start) * 1e3, nv::search_pool_threads(nv::processor_count()), nv::processor_count());
  Searcher searcher(job.index);
  struct Query {
    std::string ours;
    std::vector<std::string> rg;
  } queries[] = {
      {"content:" + word, {"rg", "-l", "-uuu", "-i", "-F", word, dir}},
      {"ext:c content:" + word, {"rg", "-l", "-uuu", "-i", "-F", "--iglob", "*.c", word, dir}},
  };
  std::printf("%-40s %10s %10s %8s %8s  %s\n", "query", "ours ms", "rg ms", "ratio", "files", "found");
  for (const Query& q : queries) {
    std::vector<double> ours_ms, rg_ms, ratios;
    std::set<std::string> ours, theirs;
    for (int i = -1; i < runs; ++i) {  // one warm-up pair
      const double a = searcher.run(q.ours, ours);
      const double b = run_lines(q.rg, theirs);
      if (b < 0) {
        std::fprintf(stderr, "rg could not be run (Debian package ripgrep)\n");
        return 2;
      }
      if (i < 0) continue;
      ours_ms.push_back(a);
      rg_ms.push_back(b);
      ratios.push_back(a / b);
    }
    std::printf("%-40s %10.1f %10.1f %8.2f %8zu  %s\n", q.ours.c_str(), bench::median(ours_ms),
                bench::median(rg_ms), bench::median(ratios), ours.size(), compare_files(ours, theirs).c_str());
  }
  if (slow) {
    struct Slow {
      const char* label;
      std::vector<std::string> args;
    } others[] = {
        {"rg -j1 -l -uuu -i -F", {"rg", "-j1", "-l", "-uuu", "-i", "-F", word, dir}},
        {"grep -rliF", {"grep", "-rliF", word, dir}},
    };
    for (const Slow& o : others) {
      std::vector<double> ms;
      std::set<std::string> lines;
      for (int i = 0; i < 3; ++i) ms.push_back(run_lines(o.args, lines));
      std::printf("%-40s %10s %10.1f %8s %8zu\n", o.label, "", bench::median(ms), "", lines.size());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--tree") {
    if (argc < 3) {
      std::fprintf(stderr, "usage: content_bench --tree DIR [--word W] [--runs N] [--no-slow]\n");
      return 2;
    }
    std::string dir = std::filesystem::absolute(argv[2]).lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string word = "kasan_poison_slab";
    int runs = 7;
    bool slow = true;
    for (int i = 3; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--word" && i + 1 < argc) word = argv[++i];
      else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
      else if (a == "--no-slow") slow = false;
      else {
        std::fprintf(stderr, "content_bench: unknown option %s\n", a.c_str());
        return 2;
      }
    }
    return tree_mode(dir, word, runs, slow);
  }
  std::size_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  int small_files = argc > 2 ? std::atoi(argv[2]) : 10000;
  const char* tmp = std::getenv("TMPDIR");
  fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / "nvfind-content-bench";
  fs::create_directories(dir);
  std::string big = (dir / "big.txt").string();
  {
    std::ofstream out(big, std::ios::binary);
    std::string chunk = filler(std::size_t{1} << 20);
    for (std::size_t i = 0; i < mib; ++i) out << chunk;
  }

  using enum nv::ContentEncoding;
  struct Case {
    const char* label;
    nv::ContentValue value;
  } cases[] = {
      {"content:needle (any case)", nv::build_content_value("needle", Default, false, false)},
      {"case:content:needle", nv::build_content_value("needle", Default, true, false)},
      {"content:straße (any case)", nv::build_content_value("straße", Default, false, false)},
      {"utf16content:needle", nv::build_content_value("needle", Utf16Le, false, false)},
      {"ansicontent:café", nv::build_content_value("café", SingleByte, false, false)},
      {"regex:content:need.*le", nv::build_content_value("need.*le", Default, false, true)},
  };
  std::printf("one file of %zu MiB, read in pieces of %zu KiB\n", mib, nv::kContentReadBytes >> 10);
  for (const Case& c : cases) measure(c.label, big, c.value.pattern, static_cast<double>(mib));
  nv::ContentPattern whole = cases[0].value.pattern;
  whole.max_match_bytes = 0;  // as if unbounded: searched in one piece
  measure("content:needle in one piece", big, whole, static_cast<double>(mib));

  fs::path small_dir = dir / "small";
  fs::create_directories(small_dir);
  std::string text = filler(4096);
  std::vector<std::string> paths;
  for (int i = 0; i < small_files; ++i) {
    paths.push_back((small_dir / fmt::format("f{}.txt", i)).string());
    std::ofstream(paths.back(), std::ios::binary) << text;
  }
  const nv::ContentPattern& needle = cases[0].value.pattern;
  for (const auto& p : paths) nv::file_contains(p, needle);  // warm
  auto start = Clock::now();
  for (const auto& p : paths) nv::file_contains(p, needle);
  double s = seconds_since(start);
  std::printf("%d files of 4 KiB: %.1f us per file (stat, open, fstat, read, search)\n", small_files,
              s * 1e6 / small_files);

  fs::remove_all(dir);
  return 0;
}
