// Query matching speed: compiles a query and matches it against every entry of
// a synthetic index of 2,000,000 names on one thread, reporting nanoseconds per
// name. Build in Release to measure:
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/release query_bench
//   build/release/query_bench [names [query...]]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/index/index_store.h"
#include "core/index/name_order.h"
#include "core/query/query_candidates.h"
#include "bench/bench_common.h"
#include "core/query/query_compile.h"
#include "core/query/query_match.h"

namespace {

using bench::Clock;

using bench::Rng;

// Grows a random tree: each entry hangs under a folder drawn from those already inserted, so a
// parent's id exists before its children need it. The root goes in ahead of the loop, so even
// `names` = 0 yields one entry and the per-name division in run() never divides by zero.
nv::IndexStore build_index(std::size_t names) {
  nv::IndexStore s;
  Rng rng;
  nv::EntryId root = s.insert_entry_next("/data", nv::kNoEntry, true, 0, 0);
  std::vector<nv::EntryId> folders{root};
  while (s.entry_total() < names) {
    bool folder = rng.next(20) == 0;
    nv::EntryId parent = folders[rng.next(folders.size())];
    nv::EntryId id = s.insert_entry_next(bench::word_name(rng, folder), parent, folder, rng.next(1 << 20), 1700000000);
    if (folder) folders.push_back(id);
  }
  // Done once all inserts are in, because run() walks positions of this order when it uses a
  // candidate range.
  nv::refresh_name_order(s);
  return s;
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void run(const nv::IndexStore& s, const char* label, const char* text, nv::MatchOptions options, bool fold,
         bool use_range) {
  auto t0 = Clock::now();
  nv::QueryNode q = nv::compile_query(text, 0, options, fold);
  double compile_s = seconds_since(t0);

  const auto& order = s.name_order();
  // Starts as the whole name order, which stays in force when no narrower range is found. Picking
  // the range falls between the two timers, so neither printed figure includes it.
  nv::CandidateRange range{0, order.size()};
  if (use_range)
    if (auto r = nv::pick_candidate_range(q, s)) range = *r;

  // Best of three passes, so that the first pass's cold caches do not count.
  std::size_t matched = 0;
  std::size_t visited = 0;
  double match_s = 1e9;
  for (int pass = 0; pass < 3; ++pass) {
    // Reset on every pass so that the printed counts describe one pass, not the sum of three.
    matched = 0;
    visited = 0;
    auto t1 = Clock::now();
    if (use_range) {
      // `pos` is a place in the name order, not an id; order[pos] turns it into one.
      for (std::size_t pos = range.start; pos < range.end; ++pos, ++visited)
        if (s.record(order[pos]).live() && nv::match_query_node(q, s, order[pos])) ++matched;
    } else {
      const auto total = static_cast<nv::EntryId>(s.entry_total());
      for (nv::EntryId id = 0; id < total; ++id, ++visited)
        if (s.record(id).live() && nv::match_query_node(q, s, id)) ++matched;
    }
    match_s = std::min(match_s, seconds_since(t1));
  }
  // ns/name divides by the whole index even when a range visited fewer entries: 2 ms over
  // 2,000,000 entries prints 1.00, however short the range.
  std::printf("%-34s compile %8.1f us  match %8.1f ms  %7.2f ns/name  (%zu of %zu names matched)\n", label,
              compile_s * 1e6, match_s * 1e3, match_s * 1e9 / static_cast<double>(s.entry_total()), matched,
              visited);
}

}  // namespace

int main(int argc, char** argv) {
  // Queries can only follow a count: a first argument that is not a number parses as 0 and leaves
  // just the root.
  std::size_t names = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000000;
  auto t = Clock::now();
  nv::IndexStore s = build_index(names);
  std::printf("index of %llu names built in %.2f s\n", static_cast<unsigned long long>(s.entry_total()),
              seconds_since(t));

  if (argc > 2) {
    for (int i = 2; i < argc; ++i) run(s, argv[i], argv[i], {}, false, false);
    return 0;
  }
  run(s, "substring \"invoice\"", "invoice", {}, false, false);
  run(s, "substring \"zzqx\" (no match)", "zzqx", {}, false, false);
  // Same word as the first run with only `fold` changed, so the two lines can be compared
  // directly.
  run(s, "substring, Arabic folding on", "invoice", {}, true, false);
  run(s, "case-sensitive substring", "Final", {1, 0, 0, 0}, false, false);
  run(s, "whole word \"plan\"", "ww:plan", {}, false, false);
  run(s, "wildcard \"*.pdf\"", "*.pdf", {}, false, false);
  run(s, "regex \"^img.*\\.jpg$\"", "regex:^img.*\\.jpg$", {}, false, false);
  run(s, "two words and a negation", "report !draft 2", {}, false, false);
  run(s, "leading literal \"budget*\" (range)", "budget*", {}, false, true);
  return 0;
}
