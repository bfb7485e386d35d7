#include "core/scan/scan_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/entry_walks.h"
#include "core/scan/child_match.h"
#include "core/scan/long_paths.h"
#include "core/scan/memory_limit.h"
#include "core/rules/exclusion_matcher.h"
#include "core/base/paths.h"

namespace nv {
namespace {

struct Subfolder {
  std::string path;  // bytes on disk
  EntryId id;
};

// Inserts at the entry total; again with the empty name once the pools are full.
EntryId insert_child(IndexStore& s, std::string_view name, EntryId parent, bool is_folder, std::uint64_t size,
                     std::int64_t mtime, bool lowercase_shortcut = true) {
  const EntryId id = static_cast<EntryId>(s.entry_total());
  if (!s.insert_entry(id, name, parent, is_folder, size, mtime, lowercase_shortcut))
    s.insert_entry(id, std::string_view(), parent, is_folder, size, mtime, lowercase_shortcut);
  return id;
}

void memory_test(const IndexStore& s, IndexProgress& p) {
  const std::uint64_t estimate = s.index_memory_estimate();
  raise_memory_peak(p, estimate);
  if (exceeds_memory_threshold(p.memory_limit.load(), estimate + 24 * s.entry_total())) p.memory_limit_reached = true;
}

bool names_own_folder(const ScanContext& ctx, std::string_view name) {
  if (ctx.own_folder_names.empty()) return false;
  const std::string lower = to_lower(name);
  return std::find(ctx.own_folder_names.begin(), ctx.own_folder_names.end(), lower) != ctx.own_folder_names.end();
}

}  // namespace

bool scan_should_end(const IndexProgress& p) { return p.stop || p.end_scan || p.memory_limit_reached; }

std::vector<std::string> own_folders_to_skip(std::span<const std::string> own_data_folders) {
  std::vector<std::string> out;
  for (const std::string& f : own_data_folders) {
    std::string_view t = f;
    while (t.size() > 1 && t.back() == '/') t.remove_suffix(1);
    // A text that is not absolute names no folder a scan meets.
    if (t.size() <= 1 || t.front() != '/') continue;
    out.emplace_back(t);
  }
  return out;
}

bool is_own_data_folder(std::string_view path, std::span<const std::string> own_data_folders) {
  return !outside_own_folders(path, own_data_folders);
}

std::shared_ptr<ScanContext> make_scan_context(const ScanJob& job, std::span<const std::string> covered_roots,
                                               tbb::task_group& group) {
  auto ctx = std::make_shared<ScanContext>();
  ctx->index = job.index;
  ctx->progress = job.progress.get();
  ctx->matcher = job.matcher;
  ctx->covered = normalized_root_set(covered_roots);
  ctx->own_data_folders = own_folders_to_skip(job.own_data_folders);
  for (const std::string& f : ctx->own_data_folders) ctx->own_folder_names.emplace_back(last_path_component(f));
  ctx->lister = job.lister ? job.lister : FolderLister([](std::string_view p, const ExclusionMatcher& m,
                                                          const IndexProgress& pr) { return list_folder(p, m, pr); });
  ctx->group = &group;
  ctx->stats = job.stats;
  ctx->lowercase_shortcut = job.lowercase_shortcut;
  return ctx;
}

EntryId place_scan_target(IndexStore& s, const ExclusionMatcher& matcher, std::string_view folder,
                          std::string_view root) {
  if (is_folder_excluded(matcher, last_path_component(root), root)) return kNoEntry;
  EntryId current;
  if (FolderLookup found = find_folder_by_path(s, root); found.kind == FolderLookupKind::found) {
    current = found.id;
  } else {
    current = insert_child(s, root, kNoEntry, /*is_folder=*/true, 0, kMissingTime);
  }
  const std::vector<std::string> root_parts = path_component_texts(root);
  const std::vector<std::string> parts = path_component_texts(folder);
  std::string running(root);
  for (size_t i = root_parts.size(); i < parts.size(); ++i) {
    const std::string& component = parts[i];
    running = join_child_path(running, component);
    if (is_folder_excluded(matcher, component, running)) return kNoEntry;
    EntryId next = kNoEntry;
    for (EntryId c = s.first_child(current); c != kNoEntry; c = s.next_sibling(c)) {
      if (s.record(c).live() && entry_name(s, c) == component) {
        next = c;
        break;
      }
    }
    if (next == kNoEntry) next = insert_child(s, component, current, /*is_folder=*/true, 0, kMissingTime);
    current = next;
  }
  return current;
}

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t nanoseconds_between(Clock::time_point a, Clock::time_point b) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count());
}

// The write lock with its wait and hold counted when the job asks for it.
class TimedWrite {
 public:
  TimedWrite(const SharedIndex& index, ScanStats* stats)
      : stats_(stats), asked_(stats ? Clock::now() : Clock::time_point()), guard_(index->write()) {
    if (stats_) held_ = Clock::now();
  }
  ~TimedWrite() {
    if (!stats_) return;
    const std::uint64_t hold = nanoseconds_between(held_, Clock::now());
    stats_->wait_ns.fetch_add(nanoseconds_between(asked_, held_));
    stats_->hold_ns.fetch_add(hold);
    std::uint64_t longest = stats_->max_hold_ns.load();
    while (hold > longest && !stats_->max_hold_ns.compare_exchange_weak(longest, hold)) {
    }
  }
  IndexStore& store() { return *guard_; }

 private:
  ScanStats* stats_;
  Clock::time_point asked_, held_;
  RwLocked<IndexStore>::WriteGuard guard_;
};

}  // namespace

void scan_folder(std::string path, EntryId id, const std::shared_ptr<ScanContext>& ctx, FolderChain ancestors) {
  IndexProgress& p = *ctx->progress;
  if (!pause_wait(p) || scan_should_end(p)) return;

  // The folder's time is read before its listing, not after: a change made
  // while it is listed then leaves the stored time older than the folder, and
  // the next check lists it again instead of missing the change.
  struct stat st;
  std::int64_t folder_time = kMissingTime;
  FolderChain chain;
  if (stat_at_any_length(path, st, /*follow=*/false) == 0) {
    if (S_ISLNK(st.st_mode)) return;  // never walked
    // A folder we are already inside (a tree mounted into itself) is indexed
    // as its parent listed it but not entered again.
    if (chain_holds(ancestors, folder_key(st))) return;
    folder_time = whole_seconds(st.st_mtim);
    chain = extend_chain(ancestors, folder_key(st));
  }

  publish_current_folder(p, path);
  Result<std::vector<ListedChild>> listed = ctx->lister(path, ctx->matcher, p);
  if (!listed) {
    if (listed.error().kind() != IoErrorKind::permission_denied) {
      p.problem_count.fetch_add(1);
      p.retry_folders.lock()->push_back(id);
      // Its children are not known: a missing time makes the next check list
      // it again rather than take it for unchanged.
      TimedWrite w(ctx->index, ctx->stats.get());
      if (w.store().record(id).live()) w.store().set_entry_mtime(id, kMissingTime);
    }
    return;
  }
  std::vector<ListedChild>& rows = *listed;
  p.root_listed.fetch_add(rows.size());

  // Everything that does not need the index is decided before the lock:
  // which rows are the program's own folders, and where the walk goes next.
  const std::string folder_text = lossy_utf8(path);
  std::vector<std::uint8_t> own(rows.size(), 0);
  std::vector<std::string> next_paths(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const ListedChild& row = rows[i];
    if (row.is_folder && names_own_folder(*ctx, row.name) &&
        is_own_data_folder(join_child_path(folder_text, row.name), ctx->own_data_folders)) {
      own[i] = 1;  // left out; an old entry of it goes with the leftovers
      continue;
    }
    if (!row.descend) continue;
    if (!ctx->covered.empty() && ctx->covered.contains(trim_folder_text(join_child_path(folder_text, row.name))))
      continue;
    next_paths[i] = join_child_path(path, on_disk_name(row));
  }

  // One write lock per 4,096 rows: the first also takes the folder's existing
  // children, the last also removes those no row took and sets the folder's
  // time, so a folder of up to 4,096 children costs one lock.
  std::optional<ChildMatcher> slots;
  std::vector<Subfolder> subfolders;
  size_t start = 0;
  do {
    if (!pause_wait(p) || scan_should_end(p)) return;  // nothing removed, no time set, no subfolder
    const size_t end = std::min(rows.size(), start + kScanBatchRows);
    TimedWrite w(ctx->index, ctx->stats.get());
    IndexStore& s = w.store();
    if (!slots) slots.emplace(s, id);
    for (size_t i = start; i < end; ++i) {
      if (own[i]) continue;
      const ListedChild& row = rows[i];
      const bool is_folder = row.is_folder != 0;
      EntryId child = slots->take(row.name, is_folder);
      if (child != kNoEntry && s.record(child).folder() == is_folder) {
        if (!is_folder) s.set_entry_metadata(child, row.size, row.mtime);
      } else {
        if (child != kNoEntry) s.remove_entries(std::span<const EntryId>(&child, 1));
        child = insert_child(s, row.name, id, is_folder, row.size, row.mtime, ctx->lowercase_shortcut);
      }
      if (!next_paths[i].empty()) subfolders.push_back({std::move(next_paths[i]), child});
    }
    if (end == rows.size()) {
      std::vector<EntryId> gone;
      slots->append_leftovers(gone);
      if (!gone.empty()) s.remove_entries(gone);
      s.set_entry_mtime(id, folder_time);
    }
    p.count = s.live_count();
    memory_test(s, p);
    start = end;
  } while (start < rows.size());

  p.total.fetch_add(subfolders.size());
  p.done.fetch_add(1);
  for (Subfolder& sub : subfolders) {
    ctx->group->run(
        [path = std::move(sub.path), child = sub.id, ctx, chain] { scan_folder(path, child, ctx, chain); });
  }
}

}  // namespace nv
