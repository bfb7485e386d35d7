// Index store benchmark: inserts a synthetic tree of 2,000,000 entries (names
// of about 17 bytes, about 9 levels deep), builds the name order, and compares
// that build with a single-threaded std::sort of the same ids by the same key.
//
//   index_bench [entries] [threads]
//
// Prints ns per insert, the name-order build time, index_memory_estimate per
// entry, the single-threaded sort time and the ratio of the two. Build it in
// Release to measure.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "core/base/thread_pool.h"
#include "core/index/index_store.h"
#include "core/index/name_order.h"

namespace {

using bench::Clock;
using bench::ms_since;

// One planned insert: names are generated before the clock starts.
struct Planned {
  std::uint32_t parent;  // index into the plan; UINT32_MAX for the root
  bool folder;
  std::uint32_t name_offset;
  std::uint16_t name_len;
};

struct Plan {
  std::vector<Planned> items;
  std::string names;
};

// A root, 8 levels of folders with 3 subfolders each (9,840 folders), and the
// files spread evenly over the 6,561 deepest folders at depth 9.
Plan make_plan(std::uint64_t entries) {
  Plan plan;
  plan.items.reserve(entries);
  std::mt19937_64 rng(20240611);
  auto push = [&](std::uint32_t parent, bool folder, const std::string& name) {
    plan.items.push_back(Planned{parent, folder, static_cast<std::uint32_t>(plan.names.size()),
                                 static_cast<std::uint16_t>(name.size())});
    plan.names += name;
  };
  push(UINT32_MAX, true, "/bench");
  std::vector<std::uint32_t> level{0};
  for (int depth = 1; depth <= 8; ++depth) {
    std::vector<std::uint32_t> next;
    for (std::uint32_t parent : level)
      for (int k = 0; k < 3; ++k) {
        next.push_back(static_cast<std::uint32_t>(plan.items.size()));
        push(parent, true, bench::file_like_name(rng, true));
      }
    level = std::move(next);
  }
  const std::uint64_t files = entries > plan.items.size() ? entries - plan.items.size() : 0;
  // Folder by folder, as a scan merges them.
  for (std::uint64_t i = 0; i < files; ++i) {
    std::uint32_t parent = level[i * level.size() / files];
    push(parent, false, bench::file_like_name(rng, false));
  }
  return plan;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t entries = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000000;
  const unsigned processors = nv::processor_count();
  const unsigned threads = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                    : (processors == 0 ? 4 : processors);

  Plan plan = make_plan(entries);
  std::uint64_t depth_sum = 0;
  std::vector<std::uint32_t> depth(plan.items.size(), 0);
  for (std::size_t i = 1; i < plan.items.size(); ++i) {
    depth[i] = depth[plan.items[i].parent] + 1;
    depth_sum += depth[i];
  }
  std::printf("entries            %zu (%.1f name bytes, depth %.2f on average)\n", plan.items.size(),
              static_cast<double>(plan.names.size()) / static_cast<double>(plan.items.size()),
              static_cast<double>(depth_sum) / static_cast<double>(plan.items.size()));

  nv::IndexStore store;
  auto start = Clock::now();
  for (const Planned& p : plan.items) {
    std::string_view name(plan.names.data() + p.name_offset, p.name_len);
    store.insert_entry_next(name, p.parent == UINT32_MAX ? nv::kNoEntry : p.parent, p.folder, p.folder ? 0 : 4096,
                            1700000000);
  }
  const double insert_ms = ms_since(start);
  std::printf("insert             %.1f ns per entry (%.0f ms)\n", insert_ms * 1e6 / static_cast<double>(entries),
              insert_ms);

  // The best of three runs of each, so a passing load on the machine does not
  // decide the ratio.
  nv::NamedPool pool("name-order", threads);
  double build_ms = 1e300;
  nv::BuiltNameOrder built;
  for (int run = 0; run < 3; ++run) {
    start = Clock::now();
    built = pool.execute([&] { return nv::build_name_order(store); });
    build_ms = std::min(build_ms, ms_since(start));
  }
  store.install_name_order(std::move(built.order), built.sorted_until);
  std::printf("name order build   %.1f ms (%u threads)\n", build_ms, pool.threads());

  // The same build on one thread: how much of the gain is the threads and how
  // much the 8-byte key prefix that spares most comparisons a trip to the pools.
  {
    nv::NamedPool single("name-order-1", 1);
    start = Clock::now();
    nv::BuiltNameOrder once = single.execute([&] { return nv::build_name_order(store); });
    std::printf("  same, 1 thread   %.1f ms\n", ms_since(start));
    if (once.order != store.name_order()) {
      std::fprintf(stderr, "bench: the one-thread build differs\n");
      return 2;
    }
  }

  std::vector<nv::EntryId> ids;
  double sort_ms = 1e300;
  for (int run = 0; run < 3; ++run) {
    ids.clear();
    for (nv::EntryId id = 0; id < store.entry_total(); ++id)
      if (store.record(id).live()) ids.push_back(id);
    start = Clock::now();
    std::sort(ids.begin(), ids.end(), [&](nv::EntryId a, nv::EntryId b) { return nv::name_order_less(store, a, b); });
    sort_ms = std::min(sort_ms, ms_since(start));
  }
  std::printf("std::sort, 1 thread %.1f ms\n", sort_ms);
  std::printf("speed-up           %.2fx\n", sort_ms / build_ms);
  if (ids != store.name_order()) {
    std::fprintf(stderr, "bench: the name order differs from the single-threaded sort\n");
    return 2;
  }

  const std::uint64_t estimate = store.index_memory_estimate();
  std::printf("memory estimate    %.1f bytes per entry (%.1f MiB)\n",
              static_cast<double>(estimate) / static_cast<double>(store.entry_total()),
              static_cast<double>(estimate) / (1024.0 * 1024.0));
  return 0;
}
