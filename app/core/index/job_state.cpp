/*
 * Creates the state shared by the window and the workers, and holds the small operations both
 * sides perform on it. Workers pass through pause_wait, publish their folder and raise the peak,
 * while the window turns the same atomics into fractions. Each counter is loaded separately, so a
 * fraction may mix values from slightly different moments.
 */
#include "core/index/job_state.h"

#include <chrono>
#include <thread>

#include "core/base/unicode.h"

namespace nv {

std::shared_ptr<IndexProgress> new_index_progress() { return std::make_shared<IndexProgress>(); }

std::shared_ptr<IndexWorkerShared> new_index_worker_shared(SharedIndex index,
                                                           std::shared_ptr<const ExclusionMatcher> matcher,
                                                           std::vector<std::string> own_data_folders) {
  auto shared = std::make_shared<IndexWorkerShared>();
  shared->progress = new_index_progress();
  shared->index.set(std::move(index));
  shared->matcher.set(std::move(matcher));
  shared->own_data_folders.set(std::move(own_data_folders));
  return shared;
}

void note_index_change(IndexWorkerShared& shared) {
  shared.dirty.store(true);
  shared.change_generation.fetch_add(1);
}

Result<void> pause_wait(const IndexProgress& p) {
  using namespace std::chrono_literals;
  while (p.paused->load()) {
    if (p.stop.load() || p.end_scan.load()) break;
    std::this_thread::sleep_for(40ms);
  }
  // Tested even when the worker was never paused, so a running job notices a stop here too.
  if (p.stop.load()) return fail(IoError::cancelled());
  return {};
}

bool publish_current_folder(IndexProgress& p, std::string_view path) {
  auto guard = p.current_folder.try_lock();
  if (!guard) return false;
  **guard = lossy_utf8(path);
  return true;
}

void raise_memory_peak(IndexProgress& p, std::uint64_t estimate) {
  std::uint64_t seen = p.memory_peak.load();
  // A failed exchange reloads seen: with estimate 500 and seen 300, another thread storing 600
  // ends the loop and 600 stays.
  while (estimate > seen && !p.memory_peak.compare_exchange_weak(seen, estimate)) {
  }
}

std::optional<double> indexing_fraction(const IndexProgress& p) {
  if (p.finished.load()) return 1.0;
  const std::uint64_t phase = p.phase.load();
  const std::uint64_t total = p.total.load();
  if ((phase == 1 || phase == 3) && total != 0) return static_cast<double>(p.done.load()) / static_cast<double>(total);
  const std::uint64_t expected = p.root_expected.load();
  // More folders may be listed than expected: 1,200 of 1,000 would give 1.2, so the cap keeps this
  // phase below 1.
  if (phase == 0 && expected != 0)
    return std::min(static_cast<double>(p.root_listed.load()) / static_cast<double>(expected), 0.99999988);
  return std::nullopt;
}

std::optional<double> transfer_fraction(const IndexProgress& p) {
  const std::uint64_t total = p.total.load();
  if (total == 0) return std::nullopt;
  return static_cast<double>(p.done.load()) / static_cast<double>(total);
}

bool transfer_bar_visible(const IndexProgress& p) {
  auto f = transfer_fraction(p);
  if (!f) return false;
  // 199 of 200 gives 0.995 and shows the bar; a fraction between this bound and 1 hides it even
  // when finished.
  if (*f < 0.99999997) return true;
  return *f >= 1.0 && p.finished.load();
}

}  // namespace nv
