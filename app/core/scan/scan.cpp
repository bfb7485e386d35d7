/*
 * Runs a whole scan from the caller's thread in a fixed order: folder targets, servers, compressed
 * files, name order. Each target gets an entry in the index, is walked by tasks on the pool, and
 * joins the covered list if nothing went wrong. That list goes into every save, which is how a
 * later scan knows what it can skip. Index locks are held in short blocks, because the folder
 * tasks take the write lock themselves.
 */
#include "core/scan/scan.h"

#include <chrono>

#include <oneapi/tbb/task_group.h>

#include "core/base/thread_pool.h"
#include "core/index/entry_walks.h"
#include "core/index/name_order.h"
#include "core/scan/roots.h"
#include "core/scan/scan_folder.h"
#include "core/base/paths.h"

namespace nv {
namespace {

// index.bin, index.key and index.sources under the read lock, then the
// journal position. Gives false (and publishes the error) on failure.
bool save_after(const ScanJob& job, std::span<const std::string> covered) {
  IndexProgress& p = *job.progress;
  p.phase = 3;
  p.total = 0;
  // A job without a save callback counts as saved, and after_save is not called for it either.
  if (!job.storage.save) return true;
  Result<void> saved;
  {
    // The block ends the read lock before the error is published or after_save runs.
    auto r = job.index->read();
    saved = job.storage.save(*r, covered);
  }
  if (!saved) {
    p.save_error.set(saved.error().message());
    return false;
  }
  if (job.storage.after_save) job.storage.after_save();
  return true;
}

// The result can be dropped because both callers ask scan_should_end() next, which also sees a
// stop.
void pause_until_released(const IndexProgress& p) { (void)pause_wait(p); }

bool within_any(std::string_view folder, std::span<const std::string> roots) {
  for (const std::string& r : roots)
    if (path_within(folder, r)) return true;
  return false;
}

void build_and_install_name_order(const ScanJob& job, NamedPool& pool) {
  IndexProgress& p = *job.progress;
  const auto start = std::chrono::steady_clock::now();
  p.phase = 2;
  // The order is built under a read lock that ends with the lambda. It must be gone before the
  // write lock below is asked for, or this thread would wait for itself.
  BuiltNameOrder built = pool.execute([&] {
    auto r = job.index->read();
    return build_name_order(*r);
  });
  auto w = job.index->write();
  w->install_name_order(std::move(built.order), built.sorted_until);
  p.count = w->live_count();
  if (job.stats)
    job.stats->name_order_ns = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace

void run_scan(const ScanJob& job) {
  SplitSources split = split_sources(job.sources);
  // A given list, even an empty one, replaces the lookup through HOME.
  std::vector<std::string> standard =
      job.standard_folders ? *job.standard_folders : existing_standard_user_folders();
  std::vector<ScanTarget> targets = build_scan_targets(standard, split.local_roots);
  scan_roots(job, split.servers, targets);
}

void scan_roots(const ScanJob& job, std::span<const std::string> servers, std::span<const ScanTarget> targets) {
  IndexProgress& p = *job.progress;
  std::vector<std::string> covered;

  bool empty_index;
  {
    auto r = job.index->read();
    // The entry total includes removed entries, so equality means that nothing live is left.
    empty_index = r->entry_total() == r->removed_count();
  }
  if (empty_index) {
    // An empty index, its key and a sources file covering nothing are on disk
    // before the first folder is read, so nothing older can be mistaken for
    // this scan's state.
    if (!save_after(job, covered)) return;
  } else if (job.storage.read_covered) {
    // Without a readable list nothing counts as covered, and every target is considered again.
    covered = job.storage.read_covered().value_or(std::vector<std::string>{});
  }

  NamedPool pool("scan", job.threads != 0 ? job.threads : scan_pool_threads(processor_count()));
  if (job.stats) job.stats->threads = pool.threads();

  std::vector<std::uint64_t> expected(targets.size(), 0);
  {
    auto r = job.index->read();
    // Counted before any target changes the index, so these are the sizes known from earlier; on
    // an empty index they are all 0.
    for (size_t i = 0; i < targets.size(); ++i) expected[i] = count_live_subtree(*r, targets[i].folder);
    p.count = r->live_count();
  }
  p.source_count = targets.size() + servers.size();
  const std::vector<std::string> own_folders = own_folders_to_skip(job.own_data_folders);

  for (size_t i = 0; i < targets.size(); ++i) {
    const ScanTarget& t = targets[i];
    // The list grows during this loop, so a target inside one that was just completed is skipped
    // too.
    if (within_any(t.folder, covered)) continue;
    pause_until_released(p);
    if (scan_should_end(p)) break;
    if (is_folder_excluded(job.matcher, last_path_component(t.folder), t.folder)) continue;
    if (is_own_data_folder(t.folder, own_folders)) continue;

    p.source_number = i + 1;
    p.current_source.set(t.folder);
    p.quick_stage = t.quick;
    p.phase = 0;
    p.root_expected = expected[i];
    p.root_start_count = p.count.load();
    // The target folder itself is the first item listed and the first task; merges raise total as
    // they find subfolders.
    p.root_listed = 1;
    p.total = 1;
    p.done = 0;
    const std::uint64_t problems_before = p.problem_count.load();

    EntryId entry;
    {
      auto w = job.index->write();
      entry = place_scan_target(*w, job.matcher, t.folder, t.root);
      p.count = w->live_count();
    }
    // The target or a folder on the way down to it is excluded, so there is nothing to walk.
    if (entry == kNoEntry) continue;

    pool.execute([&] {
      tbb::task_group group;
      auto ctx = make_scan_context(job, covered, group);
      group.run([folder = t.folder, entry, ctx] { scan_folder(folder, entry, ctx); });
      // Tasks add their subfolders to this same group, so the wait covers the whole tree. The
      // group lives in this lambda and the context points to it, so no task may outlive the wait.
      group.wait();
    });

    // The count is compared with its value before this target, so problems in earlier targets do
    // not keep this one from being covered.
    if (!scan_should_end(p) && p.problem_count.load() == problems_before) {
      covered.push_back(t.folder);
      p.completed_sources.lock()->push_back(t.folder);
    }
    // Saved even when the target was cut short: its entries are kept, but it is not listed as
    // covered.
    if (!save_after(job, covered)) break;
  }

  for (size_t j = 0; j < servers.size(); ++j) {
    const std::string& server = servers[j];
    // Servers are compared as whole texts, not by containment as folders are.
    if (std::find(covered.begin(), covered.end(), server) != covered.end()) continue;
    pause_until_released(p);
    if (scan_should_end(p)) break;
    // Numbers continue after the targets: with three targets the first server is 4.
    p.source_number = targets.size() + j + 1;
    p.current_source.set(server);
    p.quick_stage = false;
    p.phase = 0;
    p.root_expected = 0;
    const bool complete =
        job.index_server && job.index_server(job.index, p, job.matcher, server, ServerListLimits{});
    if (complete && !scan_should_end(p)) {
      covered.push_back(server);
      p.completed_sources.lock()->push_back(server);
    }
    if (!save_after(job, covered)) break;
  }

  if (job.matcher.index_archives && !scan_should_end(p) && job.list_archives)
    job.list_archives(job.index, p, job.matcher);

  // The loops above leave with break rather than return, so an ended scan still gets here.
  build_and_install_name_order(job, pool);
}

}  // namespace nv
