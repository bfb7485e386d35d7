#pragma once
// The order in which a scan works: the user's standard folders that lie in a
// chosen local root first (the "Quick" stage, so the folders searched most are
// searchable first), then the chosen local roots ("Full"), then the servers.
// Pure functions, any thread.

#include <span>
#include <string>
#include <vector>

namespace nv {

struct ScanTarget {
  std::string folder;  // the folder to scan, trimmed, no trailing "/"
  std::string root;    // the chosen local root that holds it (the longest; of equal ones the later)
  bool quick = false;  // a standard user folder or the home folder
  bool operator==(const ScanTarget&) const = default;
};

// The sources split, in order, into server path texts and local roots.
struct SplitSources {
  std::vector<std::string> servers;
  std::vector<std::string> local_roots;
};
SplitSources split_sources(std::span<const std::string> sources);

// The targets: the standard folders (in order, home last), then the local
// roots; each kept only when it lies in a local root, and only the first of
// equal texts (after trimming). With the single root "/" that is the standard
// folders, home, then "/".
std::vector<ScanTarget> build_scan_targets(std::span<const std::string> standard_folders,
                                           std::span<const std::string> local_roots);

}  // namespace nv
