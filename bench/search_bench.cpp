// Search speed through the real search worker: builds an index (a saved
// index.bin, a folder tree scanned by the program's scan, or a synthetic one), sends a fixed list of queries through the worker
// as the window does, and prints for each its match count and the median time
// from sending the request to receiving the result. Then it measures the
// orders: every entry sorted by Path, Size, Extension and Date Modified, by the
// worker (request to result) and by the parallel sort alone against a
// single-threaded std::stable_sort of the same ids with the same comparison.
//
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/release search_bench
//   build/release/search_bench --tree DIR [--runs 7] [--plocate-db DB] [--write-paths QUERY FILE]
//   build/release/search_bench --index index.bin
//   build/release/search_bench --synthetic 2000000
//
// --tree DIR          scan DIR into a fresh index (the program's scan, no exclusions)
// --index FILE        load a saved index.bin instead
// --synthetic N       a synthetic index of N names instead (the default, N = 2,000,000)
// --runs K            requests per measurement (and pairs with plocate); the median is
//                     printed (default 7). Rare names and OR lists are drawn by a fixed seed
//                     from the index's distinct names, so they are the same in every run
// --plocate-db DB     also time plocate for every query that has a counterpart: `plocate -d DB
//                     -i -b WORD` for words and whole names, a --regex for `*.pdf`, `rep*`,
//                     `ext:` and OR lists (one alternation); ours and plocate run in turn, so
//                     each ratio (plocate / ours) is from a pair timed side by side, and the
//                     median of the ratios is printed with plocate's match count
// --query Q           measure Q instead of the standard list (repeatable; plocate gets
//                     `-i -b Q`)
// --save-index F      also save the index as an index.bin at F (for index_file_bench --file)
// --no-fold           search without Arabic letter folding (on by default, as in the window)
// --write-paths Q F   write the full paths of query Q's results to F, one per line, sorted by bytes
// --no-sorts          skip the order measurements
// --no-queries        skip the query measurements
// Timings are printed, never checked: the program fails only on bad arguments or I/O errors.

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_common.h"
#include "core/base/thread_pool.h"
#include "core/index/entry_names.h"
#include "core/index/index_file.h"
#include "core/index/index_store.h"
#include "core/scan/scan.h"
#include "core/index/name_order.h"
#include "core/index/shared_index.h"
#include "core/search/parent_path_table.h"
#include "core/search/result_orders.h"
#include "core/search/result_sorter.h"
#include "core/query/search_generation.h"
#include "core/search/search_worker.h"

extern char** environ;

namespace {

using bench::Clock;
using namespace std::chrono_literals;

using bench::median;
using bench::ms_since;

// ---- Building the index -----------------------------------------------------

using bench::Rng;

// Names that look like a disk's: words, digits, separators, a few capitals and
// Arabic words, an extension on most files; sizes and times spread out.
nv::IndexStore synthetic_index(std::size_t names) {
  nv::IndexStore s;
  Rng rng;
  std::vector<nv::EntryId> folders{s.insert_entry_next("/data", nv::kNoEntry, true, 0, 0)};
  while (s.entry_total() < names) {
    const bool folder = rng.next(20) == 0;
    const std::string name = bench::word_name(rng, folder);
    const nv::EntryId id = s.insert_entry_next(name, folders[rng.next(folders.size())], folder,
                                               folder ? 0 : rng.next(1u << 24),
                                               1500000000 + std::int64_t(rng.next(200000000)));
    if (folder) folders.push_back(id);
  }
  return s;
}

// ---- Requests through the worker ---------------------------------------------

// Plays the window: raises the generation, stores it, sends, waits.
class Window {
 public:
  explicit Window(nv::SharedIndex index) : index_(std::move(index)) {}

  // The result and the time from sending to receiving, in ms.
  std::pair<nv::SearchResult, double> run(const std::string& text, nv::SortKey key, bool ascending, bool group,
                                          bool query_changed, bool fold = true) {
    const std::uint64_t g = ++generation_;
    if (query_changed) query_key_ = g;
    nv::SortGeneration::store(g);
    nv::SearchRequest r;
    r.query = text;
    r.index = index_;
    r.progress = nv::new_index_progress();
    r.generation = g;
    r.query_key = query_key_;
    r.ascending = ascending;
    r.group = group;
    r.sort_key = key;
    r.fold = fold;  // Arabic letter folding is on by default in the window
    const auto t0 = Clock::now();
    worker_.send(std::move(r));
    for (;;) {
      std::optional<nv::SearchResult> result = worker_.receive_for(600s);
      if (!result) {
        std::fprintf(stderr, "no result from the search worker\n");
        std::exit(1);
      }
      if (result->generation == g) return {std::move(*result), ms_since(t0)};
    }
  }

 private:
  nv::SharedIndex index_;
  nv::SearchWorker worker_;
  std::uint64_t generation_ = nv::SortGeneration::load();
  std::uint64_t query_key_ = 0;
};

// ---- plocate beside it ---------------------------------------------------------

// Runs `plocate -d DB ARGS...` (no shell), its output to /dev/null or counted
// from a pipe. The wall time in ms and the line count (when counted), or -1 on
// failure.
std::pair<double, long> run_plocate(const std::string& db, const std::vector<std::string>& peer_args, bool count) {
  std::vector<std::string> args{"plocate", "-d", db};
  args.insert(args.end(), peer_args.begin(), peer_args.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  int pipefd[2] = {-1, -1};
  if (count) {
    if (::pipe(pipefd) != 0) return {-1, -1};
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  }
  const auto t0 = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "plocate", &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  long lines = 0;
  if (count) {
    ::close(pipefd[1]);
    if (rc == 0) {
      char buf[1 << 16];
      ssize_t n;
      while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) lines += std::count(buf, buf + n, '\n');
    }
    ::close(pipefd[0]);
  }
  if (rc != 0) return {-1, -1};
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double ms = ms_since(t0);
  // plocate exits with 1 when nothing matched.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return {-1, -1};
  return {ms, count ? lines : 0};
}

// ---- The measurements ----------------------------------------------------------------

struct Options {
  std::string tree;
  std::string index_file;
  std::size_t synthetic = 2000000;
  int runs = 7;
  std::string plocate_db;
  std::string write_query;
  std::string write_file;
  std::vector<std::string> queries_given;  // --query, in order; empty: the standard list
  bool fold = true;                        // Arabic letter folding, on in the window by default
  std::string save_file;                   // --save-index: index.bin written here
  bool sorts = true;
  bool queries = true;
};

// One measured query and what plocate is asked for the same names (no
// counterpart: empty).
struct BenchQuery {
  std::string text;
  std::string label;
  std::vector<std::string> peer;
};

// Substring queries (plocate -i -b with the same word), then other kinds.
const char* const kSubstringQueries[] = {"a", "e", "x", "re", "ab", "io", "rep", "port", "final", "report",
                                         "invoice", "backup_1", "holiday", "zzqx", "\xC3\xA9t\xC3\xA9"};
// Other queries and the plocate regular expression that finds the same names
// (a basename regex with -i), or nullptr when plocate has no counterpart.
const std::pair<const char*, const char*> kOtherQueries[] = {
    {"", nullptr},          {"*.pdf", "\\.pdf$"},  {"rep*", "^rep"},      {"report !draft", nullptr},
    {"ext:jpg;png", "\\.(jpg|png)$"}, {"size:>1mb", nullptr}, {"!a", nullptr}};

// A name as a POSIX extended regular expression that matches it literally.
std::string regex_quoted(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (std::strchr("\\.^$|()[]{}*+?", c) != nullptr) out += '\\';
    out += c;
  }
  return out;
}

// Distinct lower-cased names of live files of at least six bytes, sorted: the
// same list for the same tree whatever ids a scan's threads gave the entries.
std::vector<std::string> distinct_names(const nv::SharedIndex& index) {
  std::vector<std::string> out;
  auto r = index->read();
  const std::uint64_t total = r->entry_total();
  for (std::uint64_t id = 0; id < total; ++id) {
    const auto e = static_cast<nv::EntryId>(id);
    if (!r->record(e).live() || r->record(e).folder()) continue;
    const std::string_view name = r->lower_name(e);
    if (name.size() < 6 || name.find_first_of("|<>!\" ;:*?") != std::string_view::npos) continue;
    out.emplace_back(name);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// `count` names drawn from the list by a fixed seed (with repeats only when
// the list is shorter).
std::vector<std::string> seeded_names(const std::vector<std::string>& names, std::size_t count) {
  std::vector<std::string> out;
  if (names.empty()) return out;
  bench::Rng rng;
  for (std::size_t i = 0; i < count; ++i) out.push_back(names[rng.next(names.size())]);
  return out;
}

std::string quoted(const std::string& q) {
  std::string label = "\"" + q + "\"";
  if (label.size() > 24) label = label.substr(0, 20) + "...\"";
  return label;
}

std::vector<BenchQuery> standard_queries(const nv::SharedIndex& index) {
  std::vector<BenchQuery> out;
  auto word = [](const std::string& q) { return std::vector<std::string>{"-i", "-b", q}; };
  for (const char* q : kSubstringQueries) out.push_back({q, quoted(q), word(q)});
  // Rare queries: whole names of the index (a few matches each).
  const std::vector<std::string> names = seeded_names(distinct_names(index), 1000);
  for (std::size_t i = 0; i < names.size() && i < 5; ++i) out.push_back({names[i], quoted(names[i]), word(names[i])});
  for (const auto& [q, regex] : kOtherQueries) {
    std::vector<std::string> peer;
    if (regex != nullptr) peer = {"-i", "-b", "--regex", regex};
    out.push_back({q, quoted(q), peer});
  }
  // Long OR lists of names, as a pasted list of file names gives, beside one
  // name; plocate gets them as one alternation.
  for (std::size_t n : {std::size_t{1}, std::size_t{10}, std::size_t{100}, std::size_t{1000}}) {
    if (n > names.size()) break;
    std::string q, regex;
    for (std::size_t i = 0; i < n; ++i) {
      q += (i ? "|" : "") + names[names.size() - 1 - i];
      regex += (i ? "|" : "") + regex_quoted(names[names.size() - 1 - i]);
    }
    out.push_back({q, "OR of " + std::to_string(n) + (n == 1 ? " name" : " names"), {"-i", "-b", "--regex", regex}});
  }
  return out;
}

void measure_queries(Window& w, const nv::SharedIndex& index, const Options& o) {
  std::uint64_t entries = 0;
  {
    auto r = index->read();
    entries = r->entry_total();
  }
  std::printf("\n%d runs per query; with plocate, ours and plocate in turn and the ratio plocate / ours per pair\n",
              o.runs);
  std::printf("%-24s %10s %10s %10s %9s %12s %10s %8s\n", "query", "matches", "median ms", "worker ms",
              "ns/entry", "plocate ms", "plocate n", "ratio");
  auto one = [&](const BenchQuery& q) {
    const bool paired = !q.peer.empty() && !o.plocate_db.empty();
    std::vector<double> wall, worker, theirs, ratios;
    std::size_t matches = 0;
    long count = 0;
    if (paired) count = run_plocate(o.plocate_db, q.peer, /*count=*/true).second;  // also its warm-up
    for (int i = 0; i < o.runs; ++i) {
      auto [r, ms] = w.run(q.text, nv::SortKey::name, true, false, /*query_changed=*/true, o.fold);
      wall.push_back(ms);
      worker.push_back(std::chrono::duration<double, std::milli>(r.elapsed).count());
      matches = r.ids->size();
      if (paired) {
        const double p = run_plocate(o.plocate_db, q.peer, /*count=*/false).first;
        theirs.push_back(p);
        ratios.push_back(p / ms);
      }
    }
    const double per_entry = entries == 0 ? 0 : median(worker) * 1e6 / static_cast<double>(entries);
    std::printf("%-24s %10zu %10.2f %10.2f %9.2f", q.label.c_str(), matches, median(wall), median(worker),
                per_entry);
    if (paired) std::printf(" %12.2f %10ld %7.1fx", median(theirs), count, median(ratios));
    std::printf("\n");
  };
  if (!o.queries_given.empty()) {
    for (const std::string& q : o.queries_given) one({q, quoted(q), {"-i", "-b", q}});
    return;
  }
  for (const BenchQuery& q : standard_queries(index)) one(q);
}

template <class Order>
std::pair<double, double> time_sorts(nv::NamedPool& pool, const std::vector<nv::EntryId>& input, const Order& order,
                                     int runs) {
  std::vector<double> ours;
  std::vector<nv::EntryId> check;
  for (int i = 0; i < runs; ++i) {
    std::vector<nv::EntryId> ids = input;
    const auto t0 = Clock::now();
    pool.execute([&] { return nv::sort_ids_cancellable(ids, order, nv::SortGeneration::load()); });
    ours.push_back(ms_since(t0));
    if (i == 0) check = std::move(ids);
  }
  std::vector<double> theirs;
  for (int i = 0; i < std::max(1, runs / 3); ++i) {
    std::vector<nv::EntryId> ids = input;
    const auto t0 = Clock::now();
    std::stable_sort(ids.begin(), ids.end(), [&](nv::EntryId a, nv::EntryId b) { return order(a, b) < 0; });
    theirs.push_back(ms_since(t0));
    if (i == 0 && ids != check) {
      std::fprintf(stderr, "the parallel sort differs from std::stable_sort\n");
      std::exit(1);
    }
  }
  return {median(ours), median(theirs)};
}

void measure_sorts(Window& w, const nv::SharedIndex& index, const Options& o) {
  // Every entry: the empty query. Alternating with Name makes every request
  // sort anew (Name ascending costs nothing).
  auto [all, first_ms] = w.run("", nv::SortKey::name, true, false, true);
  std::printf("\nall %zu entries by the worker (request to result, median of %d)\n", all.ids->size(), o.runs);
  for (nv::SortKey key : {nv::SortKey::path, nv::SortKey::size, nv::SortKey::extension, nv::SortKey::date_modified}) {
    for (bool ascending : {true, false}) {
      std::vector<double> times;
      for (int i = 0; i < o.runs; ++i) {
        w.run("", nv::SortKey::name, true, false, false);
        times.push_back(w.run("", key, ascending, false, false).second);
      }
      std::printf("  %-14s %-10s %9.2f ms\n", std::string(nv::sort_key_label(key)).c_str(),
                  ascending ? "ascending" : "descending", median(times));
    }
  }
  {
    std::vector<double> times;
    for (int i = 0; i < o.runs; ++i) times.push_back(w.run("", nv::SortKey::name, true, true, true).second);
    std::printf("  %-25s %9.2f ms (match + group)\n", "grouped, by Name", median(times));
  }

  nv::NamedPool pool("search-sort", nv::search_pool_threads(nv::processor_count()));
  std::printf("\nsort alone: ResultSorter on %u threads vs single-threaded std::stable_sort, same ids and comparison\n",
              pool.threads());
  auto lock = index->read();
  const nv::IndexStore& s = *lock;
  const std::vector<nv::EntryId>& ids = *all.ids;
  auto report = [&](const char* label, std::pair<double, double> t, double extra) {
    std::printf("  %-14s parallel %9.2f ms   std::stable_sort %9.2f ms   %5.1fx", label, t.first, t.second,
                t.second / t.first);
    if (extra > 0) std::printf("   (+%.2f ms path table)", extra);
    std::printf("\n");
  };
  {
    const auto t0 = Clock::now();
    auto table = pool.execute([&] { return nv::build_parent_path_table(s, ids, nv::SortGeneration::load()); });
    const double table_ms = ms_since(t0);
    report("Path", time_sorts(pool, ids, nv::FolderOrderCmp{s, *table}, o.runs), table_ms);
  }
  report("Size", time_sorts(pool, ids, nv::SizeOrderCmp{s}, o.runs), 0);
  report("Extension", time_sorts(pool, ids, nv::ExtensionOrderCmp{s}, o.runs), 0);
  report("Date Modified", time_sorts(pool, ids, nv::DateOrderCmp{s}, o.runs), 0);
  // Name from the id order (the order a tail of new entries arrives in).
  std::vector<nv::EntryId> by_id = ids;
  std::sort(by_id.begin(), by_id.end());
  report("Name (from ids)", time_sorts(pool, by_id, nv::NameOrderCmp{s}, o.runs), 0);
}

int write_paths(Window& w, const nv::SharedIndex& index, const Options& o) {
  auto [r, ms] = w.run(o.write_query, nv::SortKey::name, true, false, true);
  std::vector<std::string> paths;
  {
    auto lock = index->read();
    paths.reserve(r.ids->size());
    for (nv::EntryId id : *r.ids) paths.push_back(nv::entry_path(*lock, id));
  }
  std::sort(paths.begin(), paths.end());
  std::ofstream out(o.write_file, std::ios::binary);
  for (const auto& p : paths) out << p << '\n';
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", o.write_file.c_str());
    return 1;
  }
  std::printf("\nwrote %zu paths of \"%s\" to %s\n", paths.size(), o.write_query.c_str(), o.write_file.c_str());
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: search_bench [--tree DIR | --index FILE | --synthetic N] [--runs K] [--plocate-db DB]\n"
               "                    [--query Q ...] [--no-fold] [--save-index F] [--write-paths QUERY FILE]\n"
               "                    [--no-sorts] [--no-queries]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--tree") {
      const char* v = value();
      if (!v) return usage();
      o.tree = v;
    } else if (a == "--index") {
      const char* v = value();
      if (!v) return usage();
      o.index_file = v;
    } else if (a == "--synthetic") {
      const char* v = value();
      if (!v) return usage();
      o.synthetic = std::strtoull(v, nullptr, 10);
    } else if (a == "--runs") {
      const char* v = value();
      if (!v) return usage();
      o.runs = std::max(1, std::atoi(v));
    } else if (a == "--plocate-db") {
      const char* v = value();
      if (!v) return usage();
      o.plocate_db = v;
    } else if (a == "--write-paths") {
      const char* q = value();
      const char* f = value();
      if (!q || !f) return usage();
      o.write_query = q;
      o.write_file = f;
    } else if (a == "--query") {
      const char* v = value();
      if (!v) return usage();
      o.queries_given.push_back(v);
    } else if (a == "--save-index") {
      const char* v = value();
      if (!v) return usage();
      o.save_file = v;
    } else if (a == "--no-fold") {
      o.fold = false;
    } else if (a == "--no-sorts") {
      o.sorts = false;
    } else if (a == "--no-queries") {
      o.queries = false;
    } else {
      return usage();
    }
  }

  auto t0 = Clock::now();
  nv::SharedIndex index;
  std::string source = "synthetic";
  if (!o.tree.empty()) {
    struct stat st{};
    if (::stat(o.tree.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "not a folder: %s\n", o.tree.c_str());
      return 2;
    }
    index = nv::make_shared_index();
    nv::ScanJob job;
    job.index = index;
    job.progress = nv::new_index_progress();
    job.sources = {o.tree};
    job.standard_folders = std::vector<std::string>{};
    nv::run_scan(job);
    source = "scanned " + o.tree;
  } else if (!o.index_file.empty()) {
    auto loaded = nv::load_index_file(o.index_file, nullptr);
    if (!loaded) {
      std::fprintf(stderr, "cannot load %s: %s\n", o.index_file.c_str(), loaded.error().message().c_str());
      return 2;
    }
    index = nv::make_shared_index(std::move(*loaded));
    source = "loaded " + o.index_file;
  } else {
    nv::IndexStore store = synthetic_index(o.synthetic);
    nv::refresh_name_order(store);
    index = nv::make_shared_index(std::move(store));
  }
  {
    auto r = index->read();
    std::printf("index: %llu entries (%s, sorted_until %llu) in %.0f ms; search pool %u threads of %u processors\n",
                static_cast<unsigned long long>(r->entry_total()), source.c_str(),
                static_cast<unsigned long long>(r->sorted_until()), ms_since(t0),
                nv::search_pool_threads(nv::processor_count()), nv::processor_count());
  }

  if (!o.save_file.empty()) {
    auto r = index->read();
    if (auto saved = nv::save_index_file(*r, o.save_file, nullptr); !saved) {
      std::fprintf(stderr, "cannot save %s: %s\n", o.save_file.c_str(), saved.error().message().c_str());
      return 1;
    }
  }
  Window w(index);
  if (o.queries) measure_queries(w, index, o);
  if (o.sorts) measure_sorts(w, index, o);
  if (!o.write_query.empty() || !o.write_file.empty()) return write_paths(w, index, o);
  return 0;
}
