#include "core/jobs/saved_index_loader.h"

#include <sys/stat.h>

#include "core/base/translate.h"
#include "core/index/index_file.h"
#include "core/index/index_side_files.h"
#include "core/scan/mounts.h"
#include "core/index/name_order.h"
#include "core/index/shared_index.h"
#include "core/jobs/exclusion_apply.h"
#include "core/rules/exclusion_matcher.h"
#include "core/settings/settings_matcher.h"
#include "core/jobs/exclusion_snapshot.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "core/settings/settings_file.h"

namespace nv {
namespace {

bool file_metadata_readable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The key the saved index was built with; an index.bin without index.key
// comes from a version that wrote none and was built with the defaults.
std::string stored_key(const std::string& index_path) {
  std::string key = read_index_key(index_path);
  if (key.empty() && file_metadata_readable(index_path)) key = index_key_text(default_settings());
  return key;
}

// Brings the loaded index in line with the current rules; gives the number of
// entries changed.
std::uint64_t reconcile(const SharedIndex& index, const SavedIndexLoaderJob& job, const std::string& index_path,
                        std::string_view key) {
  const ExclusionMatcher current = build_exclusion_matcher(job.settings);
  const std::vector<std::string> own = own_data_folders(job.settings);
  if (auto old = read_exclusions_snapshot(index_path))
    return apply_exclusions_to_index(index, *job.progress, build_exclusion_matcher(*old), current,
                                     /*full_rescan=*/false, job.lister, own);
  if (key.starts_with("v1|"))
    return apply_exclusions_to_index(index, *job.progress, build_legacy_exclusion_matcher(job.settings), current,
                                     /*full_rescan=*/false, job.lister, own);
  return remove_excluded_entries(index, current);
}

// Saves what the reconciliation changed: index.bin, index.key and
// index.sources when the key or the index changed, then the snapshot of the
// rules the index now reflects. None, or the display text of the first error.
std::optional<std::string> save_reconciled(const SharedIndex& index, const Settings& settings,
                                           const std::string& index_path, std::string_view old_key,
                                           std::uint64_t changes,
                                           const std::optional<std::vector<std::string>>& covered) {
  const std::string key = index_key_text(settings);
  if (key != old_key || changes != 0) {
    {
      auto w = index->write();
      if (w->sorted_until() < w->entry_total()) refresh_name_order(*w);
    }
    {
      auto r = index->read();
      if (auto saved = save_index_file(*r, index_path, /*progress=*/nullptr); !saved) return saved.error().message();
    }
    if (auto k = write_index_key(index_path, key); !k) return k.error().message();
    if (covered) {
      if (auto s = write_sources_file(index_path, key, *covered); !s) return s.error().message();
    }
  }
  if (auto snap = save_exclusions_snapshot(index_path, settings); !snap) return snap.error().message();
  return std::nullopt;
}

std::optional<IndexStore> load_and_reconcile(const SavedIndexLoaderJob& job, const std::string& index_path) {
  const std::string key = stored_key(index_path);
  if (!index_key_matches(job.settings, key)) return std::nullopt;
  auto loaded = load_index_file(index_path, job.progress.get());
  if (!loaded) return std::nullopt;

  const auto covered = read_sources_file(index_path, key);
  SharedIndex index = make_shared_index(std::move(*loaded));
  const std::uint64_t changes = reconcile(index, job, index_path, key);

  std::optional<std::string> error = job.progress->save_error.get();
  if (!error) error = save_reconciled(index, job.settings, index_path, key, changes, covered);
  if (error && job.send_notice)
    job.send_notice(translate_format("Could not update exclusions: {error}", {{"error", *error}}));

  // The loader holds the only handle: the store moves out of its lock.
  return std::move(*index->write());
}

}  // namespace

void saved_index_loader_thread(SavedIndexLoaderJob job) {
  LoaderResult result;
  if (job.demo) {
    result.store = job.build_demo_index ? job.build_demo_index() : IndexStore();
    job.progress->finished.store(true);
  } else {
    result.mounts = job.mount_points ? job.mount_points() : local_mount_points();
    const std::string index_path = index_file_path(job.settings);
    result.store = load_and_reconcile(job, index_path);
    job.progress->finished.store(true);
    const std::string key = index_key_text(job.settings);
    if (job.load_check_history) result.check_history = job.load_check_history(index_path, key);
    result.sources_changed = saved_sources_changed(index_path, key, index_sources(job.settings, result.mounts));
  }
  if (job.send_result) job.send_result(std::move(result));
  if (job.request_repaint) job.request_repaint();
}

}  // namespace nv
