/*
 * Turns the end of a background job into one status line. For an index job, read_index_job_end
 * first copies the shared progress into a plain IndexJobEnd, and index_job_outcome_text then works
 * from that copy alone. It picks one main text and appends the parts that can accompany it. A
 * change check needs only its outcome text and a folder count.
 */
#include "ui/indexing/job_outcome.h"

#include "core/settings/settings_keys.h"
#include "ui/i18n/numbers.h"
#include "ui/i18n/tr.h"

namespace nv {

IndexJobEnd read_index_job_end(const IndexProgress& progress, std::uint64_t live_entries,
                               std::uint64_t index_memory_mb, std::uint64_t default_memory_limit) {
  IndexJobEnd end;
  end.stopped = progress.stop.load();
  end.outcome_text = progress.save_error.get();
  end.memory_limit_reached = progress.memory_limit_reached.load();
  end.ended_early = progress.end_scan.load();
  end.unavailable_folders = progress.problem_count.load();
  end.live_entries = live_entries;
  end.index_memory_mb = index_memory_mb;
  end.default_memory_limit = default_memory_limit;
  end.unreadable_archives = progress.archives_failed.load();
  // The servers the scan could not list, each "<server> (<why>)".
  end.offline_sources = progress.problem_texts.get();
  return end;
}

std::string index_job_outcome_text(const IndexJobEnd& end) {
  const std::string count = group_thousands(end.live_entries);
  const std::string stopped =
      tr_format("Indexing stopped | {count} items indexed; some folders are incomplete", {{"count", count}});
  std::string text;
  if (end.stopped) {
    text = stopped;
  } else if (end.outcome_text) {
    // This need not be a failed final save: a partial job that could not write its sources file
    // leaves its error here too, and that text then replaces the finished notice.
    text = *end.outcome_text;
  } else if (end.memory_limit_reached) {
    // The limit is in bytes and the shift rounds down to whole MiB: 536870912 bytes are shown as
    // 512.
    const std::string mb = std::to_string(effective_memory_limit(end.index_memory_mb, end.default_memory_limit) >> 20);
    text = tr_format(
        "Index memory limit reached ({mb} MB) | {count} items indexed; exclude folders or raise the limit in "
        "Preferences",
        {{"mb", mb}, {"count", count}});
  } else if (end.ended_early) {
    text = stopped;
  } else if (end.unavailable_folders > 0) {
    text = tr_format("Index ready | {skipped} folders unavailable; retry scheduled",
                     {{"skipped", std::to_string(end.unavailable_folders)}});
  } else {
    text = std::string(tr("Indexing finished (100%)"));
  }
  if (!end.offline_sources.empty()) {
    std::string sources;
    for (const std::string& s : end.offline_sources) {
      if (!sources.empty()) sources += ", ";
      sources += isolate_ltr(s);
    }
    text += tr_format(" | Offline sources skipped: {sources}", {{"sources", sources}});
  }
  // Appended whichever main text was chosen: 2 unavailable folders and 5 unreadable archives give
  // "Index ready | 2 folders unavailable; retry scheduled | 5 compressed files could not be read".
  if (end.unreadable_archives > 0) {
    text += tr_format(" | {count} compressed files could not be read",
                      {{"count", group_thousands(end.unreadable_archives)}});
  }
  return text;
}

std::string check_outcome_text(const std::optional<std::string>& outcome_text, std::uint64_t unavailable_folders) {
  // A text that is present wins even when folders were unavailable, so their count is then not
  // shown.
  if (outcome_text) return *outcome_text;
  if (unavailable_folders == 0) return std::string(tr("Change check finished (100%)"));
  return tr_format("Check finished | {skipped} folders unavailable; retry scheduled (F5 to retry now)",
                   {{"skipped", std::to_string(unavailable_folders)}});
}

}  // namespace nv
