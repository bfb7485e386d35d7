#pragma once
// A ScanJob over a real temporary tree, with storage that records its saves.

#include <mutex>
#include <string>
#include <vector>

#include "core/scan/scan.h"
#include "core/index/shared_index.h"

namespace nv::testing {

// Records every save (the covered list it was given) and every event in order.
struct RecordingStorage {
  std::mutex mu;
  std::vector<std::vector<std::string>> saves;
  std::vector<std::string> events;
  std::optional<std::vector<std::string>> recorded_covered;
  bool fail_saves = false;

  void note(std::string e) {
    std::lock_guard lk(mu);
    events.push_back(std::move(e));
  }

  ScanStorage storage() {
    ScanStorage s;
    s.save = [this](const IndexStore&, std::span<const std::string> covered) -> Result<void> {
      std::lock_guard lk(mu);
      events.push_back("save");
      saves.emplace_back(covered.begin(), covered.end());
      if (fail_saves) return fail(IoError::other("disk full"));
      return {};
    };
    s.read_covered = [this] { return recorded_covered; };
    s.after_save = [this] { note("journal"); };
    return s;
  }
};

inline ScanJob scan_job(SharedIndex index, std::vector<std::string> sources) {
  ScanJob job;
  job.index = std::move(index);
  job.progress = new_index_progress();
  job.sources = std::move(sources);
  job.standard_folders = std::vector<std::string>{};
  job.threads = 4;
  return job;
}

}  // namespace nv::testing
