/*
 * Carries a change of exclusion rules into the loaded index and then to disk. The thread body
 * installs the new matcher, takes both locks, applies the step from old rules to new, saves if
 * nothing went wrong, and reports. One optional text carries the result through these steps: while
 * it is empty the run counts as a success.
 */
#include "core/jobs/exclusions_update.h"

#include <algorithm>

#include "core/rules/exclusion_matcher.h"
#include "core/settings/settings_matcher.h"
#include "core/jobs/exclusion_snapshot.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "core/settings/settings_keys.h"

namespace nv {

std::shared_ptr<IndexProgress> new_exclusions_update_progress(const Settings& settings, std::uint64_t default_limit) {
  auto progress = new_index_progress();
  progress->memory_limit.store(effective_memory_limit(settings.index_memory_mb, default_limit));
  return progress;
}

namespace {

// Saving after a complete run: index.bin with its side files, then the
// snapshot of the rules it now reflects. None on success, else the display
// text of the first error.
std::optional<std::string> save_updated_index(const ExclusionsUpdateJob& job) {
  const std::string path = index_file_path(job.new_settings);
  auto save_progress = new_index_progress();
  // The snapshot is written only after the index save succeeded; the other order could leave a
  // snapshot naming rules the saved index does not reflect.
  if (auto saved = job.save_index(job.index, path, index_key_text(job.new_settings), *save_progress); !saved)
    return saved.error().message();
  if (auto snap = save_exclusions_snapshot(path, job.new_settings); !snap) return snap.error().message();
  return std::nullopt;
}

}  // namespace

void exclusions_update_thread(ExclusionsUpdateJob job) {
  auto rules = std::make_shared<const ExclusionMatcher>(build_exclusion_matcher(job.new_settings));
  job.worker->matcher.set(rules);

  std::unique_lock save_guard(*job.save_lock);
  std::unique_lock update_guard(job.worker->update_lock);

  IndexProgress& progress = *job.progress;
  const std::vector<std::string> own = job.worker->own_data_folders.get();
  apply_exclusions_to_index(job.index, progress, build_exclusion_matcher(job.old_settings), *rules,
                            /*full_rescan=*/true, job.lister, own);
  note_index_change(*job.worker);

  std::optional<std::string> outcome = progress.save_error.get();
  if (!outcome && !job.demo) outcome = save_updated_index(job);
  if (!outcome) job.worker->dirty.store(false);

  // Both guards live until the function returns, so a callback that takes save_lock on this thread
  // would deadlock.
  if (job.send_applied) job.send_applied(std::move(outcome));
  if (job.request_repaint) job.request_repaint();
}

}  // namespace nv
