// Bulk file operations beside the tools a user would otherwise run, in one
// run with interleaved pairs (ours, then the peer, per round; the ratio of
// each pair, then the median):
//   copy   a tree of FILES files in FILES/10 folders      vs cp -r
//   move   FILES selected files on one file system         vs mv -t
//   move   the same across two (into /dev/shm), if there   vs mv -t
//   trash  FILES selected files                            vs gio trash
//   export the paths of a scanned tree                     vs find
// Usage: file_operations_bench [--files N] [--rounds R] [--dir D]
// The trees live under D (default: a fresh folder in the current folder, on
// the disk rather than in /tmp); HOME points there too, so the trash fills a
// private one.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_common.h"
#include "core/actions/file_operations.h"
#include "core/index/entry_names.h"
#include "core/index/shared_index.h"
#include "core/rules/exclusion_matcher.h"
#include "core/scan/scan.h"

namespace fs = std::filesystem;
using bench::Clock;
using bench::median;
using bench::ms_since;

namespace {

// FILES files of 1 KiB, ten to a folder; the files' paths.
std::vector<std::string> make_tree(const std::string& root, int files) {
  std::vector<std::string> paths;
  const std::string body(1024, 'x');
  for (int i = 0; i < files; ++i) {
    const std::string folder = root + "/d" + std::to_string(i / 10);
    if (i % 10 == 0) fs::create_directories(folder);
    paths.push_back(folder + "/f" + std::to_string(i) + ".txt");
    std::ofstream(paths.back()) << body;
  }
  return paths;
}

int shell(const std::string& command) { return std::system(command.c_str()); }

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Writes the paths, one a line, for xargs.
std::string list_file(const std::string& dir, const std::vector<std::string>& paths) {
  const std::string name = dir + "/list.txt";
  std::ofstream out(name);
  for (const auto& p : paths) out << p << '\n';
  return name;
}

struct Pair {
  const char* what;
  std::function<void(int round)> setup;  // untimed, before each side
  std::function<void()> ours;
  std::function<void()> peer;
};

void run(const Pair& p, int rounds) {
  std::vector<double> a, b, ratio;
  for (int r = 0; r < rounds; ++r) {
    p.setup(r);
    auto t = Clock::now();
    p.ours();
    a.push_back(ms_since(t));
    p.setup(r);
    t = Clock::now();
    p.peer();
    b.push_back(ms_since(t));
    ratio.push_back(a.back() / b.back());
  }
  std::printf("%-34s ours %9.1f ms   peer %9.1f ms   ratio %.2f\n", p.what, median(a), median(b), median(ratio));
}

void check(const nv::FileOperationOutcome& o) {
  if (o.failure) {
    std::fprintf(stderr, "failed: %s\n", o.failure->c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int files = 10000, rounds = 5;
  std::string dir;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--files") files = std::atoi(argv[i + 1]);
    else if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
    else if (a == "--dir") dir = argv[i + 1];
  }
  if (dir.empty()) {
    char tmpl[] = "fileops-bench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    dir = fs::absolute(tmpl).string();
  }
  ::setenv("HOME", dir.c_str(), 1);
  const std::string src = dir + "/src", out = dir + "/out";
  std::printf("%d files in %d folders, %d rounds, under %s\n", files, files / 10, rounds, dir.c_str());

  // Copy: the whole tree, selected as one folder.
  std::vector<std::string> paths = make_tree(src, files);
  auto fresh_out = [&](int) {
    fs::remove_all(out);
    fs::create_directories(out);
  };
  run({"copy tree (cp -r)", fresh_out, [&] { check(nv::run_file_operation(nv::FileOperation::copy, {src}, out)); },
       [&] { shell("cp -r " + quoted(src) + " " + quoted(out + "/")); }},
      rounds);

  // Move: every file selected, into one folder, on one file system and across two.
  auto move_pair = [&](const char* what, const std::string& target) {
    auto setup = [&, target](int) {
      fs::remove_all(src);
      fs::remove_all(target);
      fs::create_directories(target);
      paths = make_tree(src, files);
    };
    run({what, setup, [&, target] { check(nv::run_file_operation(nv::FileOperation::move, paths, target)); },
         [&, target] { shell("xargs -d '\\n' mv -t " + quoted(target) + " < " + quoted(list_file(dir, paths))); }},
        rounds);
    fs::remove_all(target);
  };
  move_pair("move files, one file system (mv)", out);
  struct stat a {}, b {};
  if (::stat(dir.c_str(), &a) == 0 && ::stat("/dev/shm", &b) == 0 && a.st_dev != b.st_dev) {
    move_pair("move files, two file systems (mv)", "/dev/shm/nvfind-fileops-bench");
  } else {
    std::printf("move files, two file systems: skipped (no second file system)\n");
  }

  // Trash: every file selected.
  auto trash_setup = [&](int) {
    fs::remove_all(src);
    fs::remove_all(dir + "/.local/share/Trash");
    paths = make_tree(src, files);
  };
  run({"trash files (gio trash)", trash_setup,
       [&] { check(nv::run_file_operation(nv::FileOperation::trash, paths, {})); },
       [&] { shell("xargs -d '\\n' gio trash -- < " + quoted(list_file(dir, paths))); }},
      rounds);

  // Export: the scanned tree's every entry vs find printing the same paths.
  fs::remove_all(src);
  make_tree(src, files);
  nv::ScanJob job;
  job.index = nv::make_shared_index();
  job.progress = nv::new_index_progress();
  job.sources = {src};
  job.matcher = nv::ExclusionMatcher{};
  job.standard_folders = std::vector<std::string>{};
  job.threads = 4;
  nv::run_scan(job);
  run({"export all entries (find)", [](int) {},
       [&] {
         auto lock = job.index->read();
         const nv::IndexStore& s = *lock;
         std::uint64_t next = 0;
         auto n = nv::export_paths_to_file(dir + "/export.txt", [&](std::string& line) {
           while (next < s.entry_total() && !s.record(static_cast<nv::EntryId>(next)).live()) ++next;
           if (next >= s.entry_total()) return false;
           line = nv::entry_path(s, static_cast<nv::EntryId>(next++));
           return true;
         });
         if (!n) std::exit(1);
       },
       [&] { shell("find " + quoted(src) + " > " + quoted(dir + "/find.txt")); }},
      rounds);
  fs::remove_all(dir);
  return 0;
}
