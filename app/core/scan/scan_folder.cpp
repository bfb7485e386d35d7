#include "core/scan/scan_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/base/file_times.h"
#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/entry_walks.h"
#include "core/scan/listing_match.h"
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
    std::string_view t = trim_trailing_slashes(f);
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
  ctx->own_listing = !job.lister;
  ctx->lister = job.lister;
  ctx->group = &group;
  ctx->stats = job.stats;
  ctx->lowercase_shortcut = job.lowercase_shortcut;
  ctx->merges = std::make_shared<MergeQueue>();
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
    running = join_path(running, component);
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

// One folder's listing on its way into the index, with how far its merge has
// got (a folder of more than 4,096 rows takes several locks). The names lie
// packed in one text: the merging thread frees the listing, and freeing one
// allocation per name on another thread than the one that made it would have
// the threads contend for the allocator's locks.
struct MergeRow {
  std::uint32_t name_offset = 0;
  std::uint32_t name_len = 0;
  std::uint64_t size = 0;
  std::int64_t mtime = kMissingTime;
  std::uint8_t is_folder = 0;
  std::uint8_t own = 0;     // the program's own folder: left out
  std::int32_t next = -1;   // index into next_paths: the path to walk into
};

struct PendingMerge {
  EntryId id = kNoEntry;
  std::vector<MergeRow> rows;
  std::string names;
  std::vector<std::string> next_paths;
  std::int64_t folder_time = kMissingTime;
  FolderChain chain;  // for the folders it leads into
  std::optional<ListingMatch> slots;
  size_t start = 0;
  bool finished = false;
  std::vector<Subfolder> subfolders;

  std::string_view name(const MergeRow& r) const { return std::string_view(names).substr(r.name_offset, r.name_len); }
};

// Merges the next rows of `m`, at most one batch, as listing_match.h decides
// for each row; when its last row is in, removes the children no row took and
// sets the folder's time. Write lock held.
void merge_rows(IndexStore& s, PendingMerge& m, const ScanContext& ctx) {
  if (!m.slots) m.slots.emplace(s, m.id);
  const size_t end = std::min(m.rows.size(), m.start + kScanBatchRows);
  for (size_t i = m.start; i < end; ++i) {
    const MergeRow& row = m.rows[i];
    if (row.own) continue;
    const bool is_folder = row.is_folder != 0;
    const std::string_view name = m.name(row);
    const RowMatch found = m.slots->match(name, is_folder, row.size, row.mtime);
    EntryId child = found.old;
    switch (found.standing) {
      case RowStanding::unchanged:
        break;
      case RowStanding::changed:
        s.set_entry_metadata(child, row.size, row.mtime);
        break;
      case RowStanding::replaced:
        s.remove_entries(std::span<const EntryId>(&child, 1));
        [[fallthrough]];
      case RowStanding::added:
        child = insert_child(s, name, m.id, is_folder, row.size, row.mtime, ctx.lowercase_shortcut);
        break;
    }
    if (row.next >= 0) m.subfolders.push_back({std::move(m.next_paths[static_cast<size_t>(row.next)]), child});
  }
  m.start = end;
  if (end == m.rows.size()) {
    std::vector<EntryId> gone;
    m.slots->append_leftovers(gone);
    if (!gone.empty()) s.remove_entries(gone);
    s.set_entry_mtime(m.id, m.folder_time);
    m.finished = true;
  }
}

}  // namespace

// Listings waiting for the write lock. The pool's threads list folders in
// parallel, but merges are serial under the index's one write lock: were each
// thread to take the lock for its own folder, the threads would spend their
// time queueing for it (and sleeping and waking in it) instead of listing.
// So a thread hands its listing over, and whichever thread finds nobody
// merging becomes the merger: it merges everything queued, whole folders of up
// to 4,096 rows per lock and at least 4,096 rows per lock while there are
// that many, then goes back to listing. The others never wait for the lock.
//
// Hand-over without loss: an item is queued before its thread tries to become
// the merger; a merger clears `merging` and then looks at the queue again, so
// an item queued while it was finishing is either seen by it or by the thread
// that queued it, which then finds `merging` clear. The queue holds at most
// about 64 batches of rows; a thread with more to hand over waits for room
// while a merger is at work. Every merger runs inside a task of the target's
// group, so the group is not done while anything is queued.
struct MergeQueue {
  std::mutex mu;
  std::condition_variable room;
  std::deque<std::unique_ptr<PendingMerge>> items;
  size_t queued_rows = 0;
  int waiting = 0;  // threads waiting for room
  std::atomic<bool> merging{false};
};

namespace {

constexpr size_t kMaxQueuedRows = 64 * kScanBatchRows;

// Takes everything queued at once: one visit to the queue's mutex per lock
// of the index, however many small folders it holds.
std::deque<std::unique_ptr<PendingMerge>> take_queued(MergeQueue& q) {
  std::deque<std::unique_ptr<PendingMerge>> taken;
  bool wake;
  {
    std::lock_guard lk(q.mu);
    taken.swap(q.items);
    q.queued_rows = 0;
    wake = q.waiting != 0;
  }
  if (wake) q.room.notify_all();
  return taken;
}

// Merges what is queued until the queue is empty or the scan ends.
void merge_queued(const std::shared_ptr<ScanContext>& ctx) {
  IndexProgress& p = *ctx->progress;
  MergeQueue& q = *ctx->merges;
  std::deque<std::unique_ptr<PendingMerge>> work;
  std::vector<std::unique_ptr<PendingMerge>> done;
  while (true) {
    // Between locks: a pause holds no lock, and an end drops what is left
    // (nothing removed, no time set, no subfolder for it).
    if (!pause_wait(p) || scan_should_end(p)) {
      (void)take_queued(q);
      return;
    }
    if (work.empty()) work = take_queued(q);
    if (work.empty()) return;
    {
      TimedWrite w(ctx->index, ctx->stats.get());
      IndexStore& s = w.store();
      size_t rows = 0;
      while (!work.empty() && rows < kScanBatchRows) {
        PendingMerge& m = *work.front();
        const size_t before = m.start;
        merge_rows(s, m, *ctx);
        rows += m.start - before;
        if (!m.finished) break;  // a large folder goes on under the next lock
        done.push_back(std::move(work.front()));
        work.pop_front();
      }
      p.count = s.live_count();
      memory_test(s, p);
    }
    for (auto& m : done) {
      p.total.fetch_add(m->subfolders.size());
      p.done.fetch_add(1);
      for (Subfolder& sub : m->subfolders) {
        ctx->group->run([path = std::move(sub.path), child = sub.id, ctx, chain = m->chain] {
          scan_folder(path, child, ctx, chain);
        });
      }
    }
    done.clear();
  }
}

// Queues a listing and merges the queue unless another thread is merging it.
void hand_over(const std::shared_ptr<ScanContext>& ctx, std::unique_ptr<PendingMerge> m) {
  MergeQueue& q = *ctx->merges;
  {
    std::unique_lock lk(q.mu);
    if (q.queued_rows >= kMaxQueuedRows && q.merging.load()) {
      ++q.waiting;
      q.room.wait(lk, [&] { return q.queued_rows < kMaxQueuedRows || !q.merging.load(); });
      --q.waiting;
    }
    q.queued_rows += m->rows.size();
    q.items.push_back(std::move(m));
  }
  while (!q.merging.exchange(true)) {
    merge_queued(ctx);
    bool more, wake;
    {
      std::lock_guard lk(q.mu);
      q.merging.store(false);
      more = !q.items.empty();
      wake = q.waiting != 0;
    }
    if (wake) q.room.notify_all();
    if (!more) return;
  }
}

}  // namespace

void scan_folder(std::string path, EntryId id, const std::shared_ptr<ScanContext>& ctx, FolderChain ancestors) {
  IndexProgress& p = *ctx->progress;
  if (!pause_wait(p) || scan_should_end(p)) return;

  // The folder's time is read before its listing, not after: a change made
  // while it is listed then leaves the stored time older than the folder, and
  // the next check lists it again instead of missing the change.
  struct stat st;
  std::int64_t folder_time = kMissingTime;
  FolderKey key;
  bool have_key = false;
  int fd = -1;
  if (ctx->own_listing) {
    // Opened once, not followed if it is a link: its time and identity come
    // from the descriptor and the listing reads from it, so the path is
    // looked up once (which costs a lookup per component).
    if (Result<int> opened = open_folder_at_any_length(path, O_NOFOLLOW)) {
      fd = *opened;
      if (::fstat(fd, &st) == 0) have_key = true;
    } else if (stat_at_any_length(path, st, /*follow=*/false) == 0 && S_ISLNK(st.st_mode)) {
      return;  // never walked
    }
    // Any other failure: the listing opens it again and reports why.
  } else if (stat_at_any_length(path, st, /*follow=*/false) == 0) {
    if (S_ISLNK(st.st_mode)) return;  // never walked
    have_key = true;
  }
  if (have_key) {
    // A folder we are already inside (a tree mounted into itself) is indexed
    // as its parent listed it but not entered again.
    key = folder_key(st);
    if (chain_holds(ancestors, key)) {
      if (fd >= 0) ::close(fd);
      return;
    }
    folder_time = whole_seconds(st.st_mtim);
  }

  publish_current_folder(p, path);
  Result<std::vector<ListedChild>> listed = ctx->own_listing ? list_open_folder(fd, path, ctx->matcher, p)
                                                             : ctx->lister(path, ctx->matcher, p);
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
  auto m = std::make_unique<PendingMerge>();
  m->id = id;
  m->folder_time = folder_time;
  m->rows.reserve(rows.size());
  size_t name_bytes = 0;
  for (const ListedChild& row : rows) name_bytes += row.name.size();
  m->names.reserve(name_bytes);
  for (const ListedChild& row : rows) {
    MergeRow& r = m->rows.emplace_back();
    r.name_offset = static_cast<std::uint32_t>(m->names.size());
    r.name_len = static_cast<std::uint32_t>(row.name.size());
    r.size = row.size;
    r.mtime = row.mtime;
    r.is_folder = row.is_folder;
    m->names.append(row.name);
    if (row.is_folder && names_own_folder(*ctx, row.name) &&
        is_own_data_folder(join_path(folder_text, row.name), ctx->own_data_folders)) {
      r.own = 1;  // left out; an old entry of it goes with the leftovers
      continue;
    }
    if (!row.descend) continue;
    if (!ctx->covered.empty() && ctx->covered.contains(trim_folder_text(join_path(folder_text, row.name))))
      continue;
    r.next = static_cast<std::int32_t>(m->next_paths.size());
    m->next_paths.push_back(join_path(path, on_disk_name(row)));
  }
  // Only a folder that leads somewhere needs its chain passed on.
  if (!m->next_paths.empty()) m->chain = have_key ? extend_chain(ancestors, key) : ancestors;
  rows = {};  // freed here, by the thread that made it
  hand_over(ctx, std::move(m));
}

}  // namespace nv
