/*
 * Turns one set of settings into a scan job and a set of hooks, then runs both in order on the
 * indexing thread. The job and the hooks work on the same index and progress when the caller
 * passes the same handles to both builders. Each builder works out the index path and key itself,
 * so both need equal settings for the scan's own saves and the final save to reach the same files.
 * The thread body scans, saves, records the outcome in the progress and raises `finished` last.
 */
#include "core/jobs/index_thread.h"

#include "core/base/translate.h"
#include "core/scan/memory_limit.h"
#include "core/index/save_job.h"
#include "core/scan/scan.h"
#include "core/scan/scan_storage.h"
#include "core/rules/exclusion_matcher.h"
#include "core/settings/settings_matcher.h"
#include "core/jobs/archive_index.h"
#include "core/jobs/exclusion_snapshot.h"
#include "core/settings/index_key.h"
#include "core/settings/settings_keys.h"
#include "core/settings/index_sources.h"
#include "core/jobs/server_listing.h"
#include "core/remote/server_path.h"

namespace nv {

std::string saving_failed_text(std::string_view error) {
  return translate_format("Index ready; saving failed: {e}", {{"e", error}});
}

ScanJob make_index_scan_job(const Settings& settings, std::span<const std::string> drives, SharedIndex index,
                            std::shared_ptr<IndexProgress> progress, SharedJournalState journal) {
  ScanJob job;
  job.index = std::move(index);
  job.progress = std::move(progress);
  // The parameter was moved from just above, so the limit goes in through job.progress, which must
  // not be null.
  job.progress->memory_limit = effective_memory_limit(settings.index_memory_mb, default_index_memory_limit());
  job.sources = index_sources(settings, drives);
  job.matcher = build_exclusion_matcher(settings);
  job.own_data_folders = own_data_folders(settings);
  job.storage = index_file_storage(index_file_path(settings), index_key_text(settings), job.progress.get(),
                                   journal_step(std::move(journal)));
  job.list_archives = [](const SharedIndex& index, IndexProgress& p, const ExclusionMatcher& matcher) {
    list_archives_into_index(index, p, matcher);
  };
  // The servers this scan lists resolve to these records (key files and
  // confirmed fingerprints included).
  register_servers(settings.servers);
  job.index_server = [](const SharedIndex& index, IndexProgress& progress, const ExclusionMatcher& matcher,
                        std::string_view server_text, const ServerListLimits& limits) {
    return index_server(index, progress, matcher, server_text, remote_options(limits));
  };
  return job;
}

IndexThreadHooks make_index_thread_hooks(const Settings& settings, SharedIndex index,
                                         std::shared_ptr<IndexProgress> progress, SharedJournalState journal,
                                         std::function<void(const std::vector<std::string>&)> record_checked_sources) {
  IndexThreadHooks hooks;
  const std::string path = index_file_path(settings);
  const std::string key = index_key_text(settings);
  // Captures copies, so the hook outlives this call and keeps this path and key even if the
  // settings change later. A null journal gets a fresh state at each call.
  hooks.save_index_job = [=]() -> Result<void> {
    return save_index_job(index, path, key, *progress, journal_step(journal ? journal : new_journal_state()));
  };
  hooks.save_exclusions_snapshot = [path, settings]() { return save_exclusions_snapshot(path, settings); };
  hooks.record_checked_sources = std::move(record_checked_sources);
  return hooks;
}

void index_load_thread(const ScanJob& job, const IndexThreadHooks& hooks) {
  IndexProgress& p = *job.progress;
  run_scan(job);
  p.phase = 3;
  if (hooks.scan_ended) hooks.scan_ended();
  Result<void> saved = hooks.save_index_job ? hooks.save_index_job() : Result<void>();
  // A failed save skips the snapshot too: the loader takes index.exclusions as the rules index.bin
  // was built with, and new rules beside an old index would hide the difference it has to
  // reconcile.
  if (!saved) {
    p.save_error.set(saving_failed_text(saved.error().message()));
  } else {
    if (hooks.save_exclusions_snapshot) {
      // A snapshot error is reported without the "saving failed" wording, and the completed
      // sources are still recorded.
      if (Result<void> snap = hooks.save_exclusions_snapshot(); !snap) p.save_error.set(snap.error().message());
    }
    if (hooks.record_checked_sources) hooks.record_checked_sources(p.completed_sources.get());
  }
  // Set after save_error on both branches, so whoever sees `finished` can read the final outcome.
  p.finished = true;
}

}  // namespace nv
