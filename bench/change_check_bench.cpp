// The change check and the change applier on a real tree (bench/make_tree.py):
//
//   change_check_bench DIR [--runs N] [--touch [--folder SUBPATH]]
//
// Scans DIR into an index (no exclusion rules, hidden names too, as
// `fdfind -u` lists them), then times, N times each and in turn:
//  - a change check of DIR while nothing changed (what Refresh costs on an
//    unchanged tree), beside `fdfind -u . DIR` started from here (output
//    thrown away), with the ratio pair by pair;
//  - only with --touch, which writes into the tree: one folder changed (a
//    file created in it): the change applier bringing that folder into the
//    index (what live monitoring hands over), and a change check that finds
//    it. The folder is the indexed folder with the most children unless
//    --folder names one below DIR. The file made in that folder is removed
//    again and the folder gets its times back, so the tree stays as it was
//    for other benchmarks.
// Medians are printed. Without --touch nothing in DIR is written.

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "core/index/entry_names.h"
#include "core/live/change_applier.h"
#include "core/live/change_check.h"
#include "core/scan/scan.h"

extern char** environ;

namespace {

using bench::Clock;
using bench::median;
using bench::ms_since;

// Wall time of `fdfind -u . dir` with its output thrown away; -1 on failure.
double time_fdfind(const std::string& dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args{"fdfind", "-u", ".", dir};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "fdfind", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms_since(start) : -1;
}

// The live folder with the most live children, and its path.
std::pair<nv::EntryId, std::string> busiest_folder(const nv::SharedIndex& index) {
  auto r = index->read();
  nv::EntryId best = nv::kNoEntry;
  std::uint64_t most = 0;
  for (nv::EntryId id = 0; id < r->entry_total(); ++id) {
    const nv::EntryRecord& rec = r->record(id);
    if (!rec.live() || !rec.folder()) continue;
    std::uint64_t n = 0;
    for (nv::EntryId c = r->first_child(id); c != nv::kNoEntry; c = r->next_sibling(c)) n += r->record(c).live();
    if (n > most) {
      most = n;
      best = id;
    }
  }
  return {best, best == nv::kNoEntry ? std::string() : nv::entry_path(*r, best)};
}

std::uint64_t check_once(const nv::SharedIndex& index, const nv::ExclusionMatcher& m, const std::string& dir,
                         double& ms, std::uint64_t& folders) {
  auto progress = nv::new_index_progress();
  const std::vector<std::string> sources{dir};
  const auto start = Clock::now();
  const std::uint64_t changes = nv::run_change_check(index, *progress, m, sources);
  ms = ms_since(start);
  folders = progress->count.load();
  return changes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: change_check_bench DIR [--runs N] [--touch [--folder SUBPATH]]\n");
    return 2;
  }
  std::string dir = std::filesystem::absolute(argv[1]).lexically_normal().string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  int runs = 5;
  std::string folder_arg;
  bool touch = false;
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    if (opt == "--touch") {
      touch = true;
    } else if ((opt == "--runs" || opt == "--folder") && i + 1 < argc) {
      if (opt == "--runs") runs = std::max(1, std::atoi(argv[++i]));
      else folder_arg = argv[++i];
    } else {
      std::fprintf(stderr, "change_check_bench: unknown option %s\n", opt.c_str());
      return 2;
    }
  }

  const nv::ExclusionMatcher matcher;  // no rules: every name, hidden ones too
  nv::ScanJob job;
  job.index = nv::make_shared_index();
  job.progress = nv::new_index_progress();
  job.sources = {dir};
  job.matcher = matcher;
  job.standard_folders = std::vector<std::string>{};
  auto start = Clock::now();
  nv::run_scan(job);
  const double scan_ms = ms_since(start);
  const nv::SharedIndex index = job.index;
  std::printf("tree: %s, %llu entries, scanned in %.0f ms\n", dir.c_str(),
              static_cast<unsigned long long>(index->read()->live_count()), scan_ms);

  // Refresh on the unchanged tree, paired with fdfind.
  std::vector<double> check_ms, fd_ms, ratios;
  std::uint64_t folders = 0;
  for (int i = -1; i < runs; ++i) {  // one warm-up pair
    double ms = 0;
    const std::uint64_t changes = check_once(index, matcher, dir, ms, folders);
    const double fd = time_fdfind(dir);
    if (changes != 0) std::fprintf(stderr, "bench: the unchanged tree gave %llu changes\n",
                                    static_cast<unsigned long long>(changes));
    if (i < 0) continue;
    check_ms.push_back(ms);
    if (fd > 0) {
      fd_ms.push_back(fd);
      ratios.push_back(ms / fd);
    }
  }
  std::printf("refresh, unchanged tree: %.1f ms median (%llu folders read)\n", median(check_ms),
              static_cast<unsigned long long>(folders));
  if (!fd_ms.empty())
    std::printf("fdfind -u . DIR:         %.1f ms median\nratio check/fdfind:      %.3f median (pair by pair, %.3f to %.3f)\n",
                median(fd_ms), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
  else
    std::printf("fdfind could not be run\n");

  if (!touch) {
    std::printf("one changed folder: not measured (--touch creates and removes a file in DIR)\n");
    return 0;
  }

  // One changed folder.
  std::string folder;
  if (!folder_arg.empty()) {
    folder = dir + "/" + folder_arg;
  } else {
    folder = busiest_folder(index).second;
  }
  std::uint64_t children = 0;
  {
    auto r = index->read();
    const nv::FolderLookup f = nv::find_folder_by_path(*r, folder);
    if (f.kind != nv::FolderLookupKind::found) {
      std::fprintf(stderr, "bench: %s is no indexed folder\n", folder.c_str());
      return 2;
    }
    for (nv::EntryId c = r->first_child(f.id); c != nv::kNoEntry; c = r->next_sibling(c)) children += r->record(c).live();
  }
  struct stat folder_stat {};
  if (::stat(folder.c_str(), &folder_stat) != 0) {
    std::fprintf(stderr, "bench: %s cannot be read\n", folder.c_str());
    return 2;
  }
  const timespec folder_times[2] = {folder_stat.st_atim, folder_stat.st_mtim};
  std::vector<double> apply_ms, check_one_ms;
  for (int i = 0; i < runs; ++i) {
    const std::string added = folder + "/bench-added-" + std::to_string(i);
    { std::FILE* f = std::fopen(added.c_str(), "w"); if (f) std::fclose(f); }
    auto progress = nv::new_index_progress();
    start = Clock::now();
    auto applied = nv::apply_changed_folders(index, std::vector<std::string>{folder}, matcher, *progress);
    apply_ms.push_back(ms_since(start));
    if (!applied || applied->changes == 0) std::fprintf(stderr, "bench: the applier found no change\n");
    std::remove(added.c_str());
    ::utimensat(AT_FDCWD, folder.c_str(), folder_times, 0);  // as it was before the bench
    double ms = 0;
    const std::uint64_t changes = check_once(index, matcher, dir, ms, folders);
    check_one_ms.push_back(ms);
    if (changes == 0) std::fprintf(stderr, "bench: the check found no change\n");
  }
  std::printf("one changed folder (%s, %llu children):\n", folder.c_str(), static_cast<unsigned long long>(children));
  std::printf("  change applier:        %.2f ms median\n", median(apply_ms));
  std::printf("  change check of DIR:   %.1f ms median\n", median(check_one_ms));
  return 0;
}
