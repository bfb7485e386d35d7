/*
 * Sorts sources into servers and local roots, and turns folders into scan targets. Standard
 * folders and roots go into one candidate list; each candidate is tied to a root that holds it or
 * dropped, and the first of equal trimmed texts keeps its place.
 */
#include "core/scan/scan_targets.h"

#include <unordered_set>

#include "core/base/paths.h"

namespace nv {

SplitSources split_sources(std::span<const std::string> sources) {
  SplitSources out;
  for (const std::string& s : sources) (is_remote_source(s) ? out.servers : out.local_roots).push_back(s);
  return out;
}

std::vector<ScanTarget> build_scan_targets(std::span<const std::string> standard_folders,
                                           std::span<const std::string> local_roots) {
  std::unordered_set<std::string> standard;
  for (const std::string& f : standard_folders) standard.insert(trim_folder_text(f));

  std::vector<std::string> candidates(standard_folders.begin(), standard_folders.end());
  candidates.insert(candidates.end(), local_roots.begin(), local_roots.end());

  std::vector<ScanTarget> targets;
  std::unordered_set<std::string> seen;
  for (const std::string& candidate : candidates) {
    const std::string* root = nullptr;
    for (const std::string& r : local_roots) {
      if (!path_within(candidate, r)) continue;
      // With roots "/" and "/home", the candidate "/home/a" first takes "/" (size 1), then "/home"
      // (size 5); the equality lets a later root of the same length win.
      if (root == nullptr || r.size() >= root->size()) root = &r;
    }
    if (root == nullptr) continue;
    std::string folder = trim_folder_text(candidate);
    if (!seen.insert(folder).second) continue;
    // Looked up before the next line moves the text out of folder.
    const bool quick = standard.contains(folder);
    targets.push_back({std::move(folder), *root, quick});
  }
  return targets;
}

}  // namespace nv
