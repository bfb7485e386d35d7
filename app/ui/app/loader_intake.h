#pragma once
// What the window does with the saved-index loader's one answer.
//
// Without a usable index every source is indexed. With one, it is installed
// ("Saved index loaded | catching up changes") and then, in this order of
// precedence: every source is indexed again when index.sources cannot vouch
// for it; the sources the index has no root for are indexed; otherwise the
// sources are checked for changes (all of them with check-on-start-up on,
// else the due ones) and live monitoring starts. A demo run only searches
// the sample index.
//
// The decision is a pure function of the facts (plan_after_loader), so it is
// tested as a table; take_loader_result gathers the facts and carries it out.
// GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/jobs/saved_index_loader.h"
#include "ui/state/app_host.h"

namespace nv {

struct MainApp;

enum class AfterLoad : std::uint8_t {
  index_all,      // no index, or its sources changed: index every source
  index_missing,  // index the sources the index lacks
  check_all,      // check every source, then watch
  check_due,      // check the due sources (maybe none), then watch
  demo_search,    // the demo's sample index: search it, nothing else
};

struct LoaderFacts {
  bool has_index = false;
  bool demo = false;
  bool sources_changed = false;
  bool check_on_startup = false;
  std::vector<std::string> missing;  // sources with no root in the index
  std::vector<std::string> due;      // sources due for a check now
};

struct LoaderPlan {
  AfterLoad action = AfterLoad::index_all;
  std::vector<std::string> sources;  // index_missing: to index; check_due: to check (may be empty)
  bool start_live = false;
  bool operator==(const LoaderPlan&) const = default;
};

LoaderPlan plan_after_loader(const LoaderFacts& facts);

// Installs the answer and carries out its plan; then runs the search again
// (starting an index job runs it too).
void take_loader_result(MainApp& app, AppHost& host, LoaderResult result);

}  // namespace nv
