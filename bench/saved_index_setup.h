#pragma once
// The saved index the window benchmarks start from: the settings file, a
// synthetic index.bin (synthetic_index.h) and every side file a real save
// writes, check history included.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/synthetic_index.h"
#include "core/index/index_file.h"
#include "core/index/index_side_files.h"
#include "core/jobs/exclusion_snapshot.h"
#include "core/live/check_history.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "core/settings/settings_file.h"

namespace bench {

inline bool setup_failed(const char* what, const std::string& why) {
  std::fprintf(stderr, "bench: %s: %s\n", what, why.c_str());
  return false;
}

// Writes the settings file and a saved index of `entries` synthetic entries
// under `root` with its side files. The tree on disk is empty: a change check
// of it would take the synthetic entries out of the index while the window is
// measured, so the check history says a complete check ran a moment ago, which
// leaves the source alone for a day.
inline bool write_saved_index(const nv::Settings& settings, const std::string& root, std::uint64_t entries) {
  if (auto r = nv::save_settings(settings); !r) return setup_failed("settings", r.error().message());
  const std::string path = nv::index_file_path(settings);
  const std::string key = nv::index_key_text(settings);
  {
    nv::IndexStore store = make_synthetic_store(root, entries);
    if (auto r = nv::save_index_file(store, path, nullptr); !r) return setup_failed("index.bin", r.error().message());
  }
  const std::vector<std::string> roots = {root};
  if (auto r = nv::write_index_key(path, key); !r) return setup_failed("index.key", r.error().message());
  if (auto r = nv::write_sources_file(path, key, roots); !r)
    return setup_failed("index.sources", r.error().message());
  if (auto r = nv::save_exclusions_snapshot(path, settings); !r)
    return setup_failed("index.exclusions", r.error().message());
  nv::CheckHistory checks;
  nv::record_check_results(checks, roots, roots, nv::unix_time_now());
  if (auto r = nv::save_check_history(checks, path, key); !r)
    return setup_failed("index.checks", r.error().message());
  return true;
}

}  // namespace bench
