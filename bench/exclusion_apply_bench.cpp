// Exclusion change benchmark: what a change of the rules costs on a loaded
// index of 2,000,000 entries before anything is read from disk, and what the
// window's instant projection costs on a result list of that size.
//
//   exclusion_apply_bench [entries]
//
// Prints, for a synthetic tree (a root, 9,840 folders eight levels deep, files
// spread over them): the removal pass for a folder name rule, a file extension
// rule and a path wildcard rule (which builds the path of every entry it
// tests), the equivalence test of two rule sets, collecting the folders of a
// full rescan, building the hidden mask over the parents list, and refiltering
// the whole list through it. Build it in Release to measure.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "core/index/index_store.h"
#include "core/index/shared_index.h"
#include "core/search/exclusion_projection.h"
#include "core/search/hidden_mask.h"
#include "core/jobs/exclusion_apply.h"
#include "core/rules/exclusion_matcher.h"
#include "core/settings/settings_matcher.h"

namespace {

using bench::Clock;
using bench::ms_since;

nv::IndexStore make_tree(std::uint64_t entries) {
  nv::IndexStore s;
  std::mt19937_64 rng(7);
  std::vector<nv::EntryId> folders{s.insert_entry_next("/bench", nv::kNoEntry, true, 0, 0)};
  std::vector<nv::EntryId> level = folders;
  static const char* const stems[] = {"src", "build", "docs", "node_modules", "Photos", "module", "cache", "data"};
  for (int depth = 0; depth < 8; ++depth) {
    std::vector<nv::EntryId> next;
    for (nv::EntryId parent : level)
      for (int k = 0; k < 3; ++k) {
        std::string name = std::string(stems[rng() % std::size(stems)]) + "_" + std::to_string(rng() % 1000);
        next.push_back(s.insert_entry_next(name, parent, true, 0, 0));
      }
    folders.insert(folders.end(), next.begin(), next.end());
    level = std::move(next);
  }
  static const char* const exts[] = {".txt", ".pdf", ".jpg", ".tmp", ".cpp", ".log", ".png", ".mp3"};
  while (s.entry_total() < entries) {
    nv::EntryId parent = folders[rng() % folders.size()];
    std::string name = "file_" + std::to_string(rng() % 100000) + exts[rng() % std::size(exts)];
    s.insert_entry_next(name, parent, false, rng() % 100000, 1'600'000'000);
  }
  return s;
}

nv::ExclusionMatcher rules(std::vector<std::string> folders, std::string files) {
  nv::Settings s;
  s.skip_build_folders = false;
  s.preset_temporary = false;
  s.preset_application = false;
  s.preset_system = false;
  s.exclude_folders = std::move(folders);
  s.exclude_files = std::move(files);
  return nv::build_exclusion_matcher(s, "/nonexistent");
}

void removal(const char* what, std::uint64_t entries, const nv::ExclusionMatcher& m) {
  nv::SharedIndex index = nv::make_shared_index(make_tree(entries));
  auto start = Clock::now();
  std::uint64_t removed = nv::remove_excluded_entries(index, m);
  double ms = ms_since(start);
  std::printf("removal pass, %-22s %9.1f ms  %6.1f ns/entry  %9llu removed\n", what, ms,
              ms * 1e6 / static_cast<double>(entries), static_cast<unsigned long long>(removed));
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t entries = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2'000'000;
  std::printf("entries: %llu\n", static_cast<unsigned long long>(entries));

  removal("folder name rule:", entries, rules({"node_modules_1*"}, ""));
  removal("extension rule:", entries, rules({}, "*.tmp"));
  removal("path wildcard rule:", entries, rules({"*/build_1*/module_*"}, ""));

  {
    auto a = rules({"node_modules", "build", "/x/y"}, "*.tmp;*.log");
    auto b = rules({"/x/y", "build", "node_modules"}, "*.log;*.tmp");
    auto start = Clock::now();
    bool same = nv::matchers_equivalent(a, b);
    std::printf("equivalence of two rule sets:      %9.3f ms  (%s)\n", ms_since(start), same ? "equal" : "differ");
  }

  nv::IndexStore store = make_tree(entries);
  {
    auto start = Clock::now();
    auto list = nv::folders_to_rescan(store, rules({}, "*.tmp"), rules({}, ""), /*full_rescan=*/true);
    std::printf("folders of a full rescan:          %9.1f ms  %9zu folders\n", ms_since(start), list.size());
  }

  std::vector<std::uint32_t> parents(store.entry_total());
  std::vector<nv::EntryId> shown(store.entry_total());
  for (nv::EntryId id = 0; id < store.entry_total(); ++id) {
    parents[id] = std::uint32_t{store.record(id).parent};
    shown[id] = id;
  }
  auto start = Clock::now();
  nv::HiddenMask mask = nv::build_hidden_mask(std::vector<nv::EntryId>{1, 2}, parents);
  std::printf("hidden mask over the parents list: %9.1f ms\n", ms_since(start));
  nv::DisplayedResults displayed{std::make_shared<const std::vector<nv::EntryId>>(std::move(shown)), nullptr};
  start = Clock::now();
  nv::DisplayedResults kept = nv::refilter_displayed_results(displayed, mask);
  std::printf("refilter of the whole list:        %9.1f ms  %9zu rows kept\n", ms_since(start), kept.ids->size());
  return 0;
}
