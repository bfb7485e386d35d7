// Exclusion matcher benchmark: the folder and file tests that a scan asks for
// every entry it meets, over a synthetic set of paths (about 7 levels deep,
// mixed-case names, a few of them excluded), with the default presets and with
// the presets plus a dozen custom rules of every kind.
//
//   exclusion_matcher_bench [paths]
//
// Prints ns per folder test and per file test for both rule sets, and the time
// to build a matcher. Build it in Release to measure.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/rules/exclusion_matcher.h"
#include "core/settings/settings_matcher.h"

namespace {

using Clock = std::chrono::steady_clock;

double ns_since(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

struct Entry {
  std::string name;
  std::string path;
};

std::vector<Entry> make_paths(size_t count) {
  static const char* kWords[] = {"Documents", "src", "Projects", "photos", "Build", "lib", "cache",
                                 "node_modules", "Notes", "2024", "Music", "tmp", "Übersicht", "data"};
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
  std::uniform_int_distribution<int> depth(2, 9);
  std::vector<Entry> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string path = "/home/u";
    std::string name;
    int d = depth(rng);
    for (int k = 0; k < d; ++k) {
      name = kWords[word(rng)];
      if (rng() % 4 != 0) name += std::to_string(rng() % 40);
      path += "/" + name;
    }
    out.push_back({name + ".txt", path + "/" + name + ".txt"});
  }
  return out;
}

void run(const char* label, const nv::ExclusionMatcher& m, const std::vector<Entry>& entries) {
  size_t excluded = 0;
  auto start = Clock::now();
  for (const auto& e : entries) {
    size_t slash = e.path.find_last_of('/');
    std::string_view folder = std::string_view(e.path).substr(0, slash);
    std::string_view folder_name = folder.substr(folder.find_last_of('/') + 1);
    excluded += nv::is_folder_excluded(m, folder_name, folder);
  }
  double folder_ns = ns_since(start) / static_cast<double>(entries.size());

  start = Clock::now();
  for (const auto& e : entries) excluded += nv::is_file_excluded(m, e.name, e.path);
  double file_ns = ns_since(start) / static_cast<double>(entries.size());
  std::printf("%-22s folder test %8.0f ns   file test %8.0f ns   (%zu excluded)\n", label, folder_ns,
              file_ns, excluded);
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 200000;
  if (count == 0) count = 1;
  std::vector<Entry> entries = make_paths(count);

  nv::Settings defaults = nv::default_settings();
  nv::Settings custom = defaults;
  custom.exclude_folders = {"build",          "*cache*",         "/home/u/photos*/*", "regex:^notes[0-9]+$",
                            "literal-path:2f686f6d652f752f7372633132", "folder-name:4d75736963",
                            "folder-starts:7e", "/*/2024*/data3"};
  custom.exclude_files = "*.bak; *.tmp; ~$*; file-name:612e747874; regex:^x.*y$";
  custom.only_files = "";

  auto start = Clock::now();
  const int kBuilds = 200;
  for (int i = 0; i < kBuilds; ++i) {
    nv::ExclusionMatcher m = nv::build_exclusion_matcher(custom, "/home/u");
    if (m.folder_rules.empty()) return 1;
  }
  std::printf("build_exclusion_matcher (presets + custom rules): %.1f us\n",
              ns_since(start) / kBuilds / 1000.0);

  std::printf("%zu paths\n", entries.size());
  run("default presets", nv::build_exclusion_matcher(defaults, "/home/u"), entries);
  run("presets + custom rules", nv::build_exclusion_matcher(custom, "/home/u"), entries);
  return 0;
}
