#include "core/scan/scan_pipeline.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <oneapi/tbb/task_group.h>

#include "core/base/thread_pool.h"
#include "core/scan/memory_limit.h"
#include "core/index/name_order.h"
#include "core/scan/scan_folder.h"

namespace nv {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One row as it travels to the collector: its name lies in the batch's byte
// buffer. A batch is two allocations however many names it holds, so the
// collector, which frees them, does not free (and contend for the walkers'
// allocator locks) once per name.
struct PackedRow {
  std::uint32_t name_offset = 0;
  std::uint32_t name_len = 0;
  std::uint64_t size = 0;
  std::int64_t mtime = kMissingTime;
  std::uint8_t is_folder = 0;
};

struct RowBatch {
  EntryId first_id = kNoEntry;
  EntryId parent = kNoEntry;
  std::vector<PackedRow> rows;  // row i takes the id first_id + i
  std::string names;

  void add(const ListedChild& c) {
    rows.push_back({static_cast<std::uint32_t>(names.size()), static_cast<std::uint32_t>(c.name.size()), c.size,
                    c.mtime, c.is_folder});
    names.append(c.name);
  }
  std::string_view name(const PackedRow& r) const { return std::string_view(names).substr(r.name_offset, r.name_len); }
};

RowBatch pack_rows(EntryId first_id, EntryId parent, std::span<const ListedChild> rows) {
  RowBatch b{first_id, parent, {}, {}};
  b.rows.reserve(rows.size());
  size_t bytes = 0;
  for (const ListedChild& c : rows) bytes += c.name.size();
  b.names.reserve(bytes);
  for (const ListedChild& c : rows) b.add(c);
  return b;
}

// The channel from the walkers to the collector. It also hands out the
// entry ids: a sender's rows get the next ids under the same mutex that puts
// its batches in the queue, so batches sit in the queue in id order (a parent
// is always inserted before its children) with no lock of their own.
//
// The queue holds at most `capacity` batches (more only while one folder of
// more than capacity x 4,096 rows goes in whole); a sender waits while it is
// full. Only a side that waits is woken: most sends and receives take the
// mutex and nothing more.
class BatchChannel {
 public:
  BatchChannel(size_t capacity, EntryId first_free) : capacity_(capacity), next_id_(first_free) {}

  // Gives the batches (each holding first_id as an offset into the rows)
  // `count` consecutive ids, queues them, and returns the first id.
  EntryId send(std::vector<RowBatch>& batches, size_t count) {
    std::unique_lock lk(mu_);
    const size_t room = std::min(batches.size(), capacity_);
    if (queue_.size() + room > capacity_) {
      ++senders_waiting_;
      not_full_.wait(lk, [&] { return queue_.size() + room <= capacity_; });
      --senders_waiting_;
    }
    const EntryId first = next_id_;
    next_id_ += static_cast<EntryId>(count);
    for (RowBatch& b : batches) {
      b.first_id += first;
      queue_.push_back(std::move(b));
    }
    const bool wake = receiver_waiting_;
    lk.unlock();
    if (wake) not_empty_.notify_one();
    return first;
  }
  // Waits for a batch; nothing once closed and empty.
  std::optional<RowBatch> recv() {
    std::unique_lock lk(mu_);
    if (queue_.empty() && !closed_) {
      receiver_waiting_ = true;
      not_empty_.wait(lk, [&] { return !queue_.empty() || closed_; });
      receiver_waiting_ = false;
    }
    return pop(lk);
  }
  std::optional<RowBatch> try_recv() {
    std::unique_lock lk(mu_);
    return pop(lk);
  }
  void close() {
    {
      std::lock_guard lk(mu_);
      closed_ = true;
    }
    not_empty_.notify_all();
  }

 private:
  std::optional<RowBatch> pop(std::unique_lock<std::mutex>& lk) {
    if (queue_.empty()) return std::nullopt;
    RowBatch b = std::move(queue_.front());
    queue_.pop_front();
    const bool wake = senders_waiting_ > 0;
    lk.unlock();
    if (wake) not_full_.notify_one();
    return b;
  }
  std::mutex mu_;
  std::condition_variable not_full_, not_empty_;
  std::deque<RowBatch> queue_;
  size_t capacity_;
  EntryId next_id_;
  size_t senders_waiting_ = 0;
  bool receiver_waiting_ = false;
  bool closed_ = false;
};

// The rows of one listing as batches of at most 4,096, ids still relative.
std::vector<RowBatch> batches_of(EntryId parent, std::span<const ListedChild> rows) {
  std::vector<RowBatch> out;
  for (size_t start = 0; start < rows.size(); start += kPipelineBatchRows) {
    const size_t end = std::min(rows.size(), start + kPipelineBatchRows);
    out.push_back(pack_rows(static_cast<EntryId>(start), parent, rows.subspan(start, end - start)));
  }
  return out;
}

struct WalkShared {
  SharedIndex index;
  IndexProgress* progress = nullptr;
  const ExclusionMatcher* matcher = nullptr;
  FolderLister lister;
  BatchChannel* channel = nullptr;
  tbb::task_group* group = nullptr;
};

std::int64_t folder_time(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return kMissingTime;
  std::int64_t s = st.st_mtim.tv_sec;
  if (s < 0 && st.st_mtim.tv_nsec > 0) s += 1;
  return s;
}

void walk_folder(std::string path, EntryId id, WalkShared& w) {
  IndexProgress& p = *w.progress;
  if (!pause_wait(p) || scan_should_end(p)) return;
  publish_current_folder(p, path);
  Result<std::vector<ListedChild>> listed = w.lister(path, *w.matcher, p);
  if (!listed) {
    if (listed.error().kind() != IoErrorKind::permission_denied) {
      p.problem_count.fetch_add(1);
      p.retry_folders.lock()->push_back(id);
    }
    p.done.fetch_add(1);
    return;
  }
  std::vector<ListedChild>& rows = *listed;
  const size_t n = rows.size();
  std::vector<RowBatch> batches = batches_of(id, rows);
  const EntryId first = n != 0 ? w.channel->send(batches, n) : kNoEntry;
  std::vector<std::pair<EntryId, std::string>> subfolders;
  for (size_t i = 0; i < n; ++i)
    if (rows[i].descend) subfolders.emplace_back(first + static_cast<EntryId>(i), join_child_path(path, on_disk_name(rows[i])));
  p.total.fetch_add(subfolders.size());
  p.done.fetch_add(1);
  p.count.fetch_add(n);
  for (auto& [child, child_path] : subfolders)
    w.group->run([&w, child = child, child_path = std::move(child_path)] { walk_folder(child_path, child, w); });
}

struct CollectorStats {
  double apply = 0, wait = 0, max_hold = 0;
};

void collect(const SharedIndex& index, IndexProgress& p, BatchChannel& channel, bool shortcut, CollectorStats& stats) {
  while (std::optional<RowBatch> first = channel.recv()) {
    std::vector<RowBatch> group;
    size_t rows = first->rows.size();
    group.push_back(std::move(*first));
    while (rows <= kCollectorGroupRows) {
      std::optional<RowBatch> more = channel.try_recv();
      if (!more) break;
      rows += more->rows.size();
      group.push_back(std::move(*more));
    }
    if (p.memory_limit_reached) continue;  // dropped unread

    const auto wait_start = Clock::now();
    auto w = index->write();
    const auto hold_start = Clock::now();
    stats.wait += std::chrono::duration<double>(hold_start - wait_start).count();
    IndexStore& s = *w;
    bool failed = false;
    for (const RowBatch& b : group) {
      for (size_t i = 0; i < b.rows.size() && !failed; ++i) {
        const PackedRow& r = b.rows[i];
        if (!s.insert_entry(b.first_id + static_cast<EntryId>(i), b.name(r), b.parent, r.is_folder != 0, r.size,
                            r.mtime, shortcut))
          failed = true;
      }
      if (failed) break;
    }
    if (failed) p.memory_limit_reached = true;
    const std::uint64_t estimate = s.index_memory_estimate();
    raise_memory_peak(p, estimate);
    if (exceeds_memory_threshold(p.memory_limit.load(), estimate + 24 * s.entry_total())) p.memory_limit_reached = true;
    const double held = seconds_since(hold_start);
    stats.apply += held;
    stats.max_hold = std::max(stats.max_hold, held);
  }
}

}  // namespace

PipelineStats run_pipelined_index(const SharedIndex& index, IndexProgress& p, const ExclusionMatcher& matcher,
                                  std::span<const std::string> folders, const PipelineOptions& options) {
  PipelineStats stats;
  const auto walk_start = Clock::now();
  BatchChannel channel(kPipelineChannelBatches, static_cast<EntryId>(index->read()->entry_total()));
  CollectorStats collected;
  std::thread collector([&] { collect(index, p, channel, options.lowercase_shortcut, collected); });

  NamedPool pool("scan", options.threads != 0 ? options.threads : scan_pool_threads(processor_count()));
  stats.threads = pool.threads();

  WalkShared w;
  w.index = index;
  w.progress = &p;
  w.matcher = &matcher;
  w.lister = options.lister ? options.lister
                            : FolderLister([](std::string_view path, const ExclusionMatcher& m,
                                              const IndexProgress& pr) { return list_folder(path, m, pr); });
  w.channel = &channel;

  for (size_t i = 0; i < folders.size(); ++i) {
    (void)pause_wait(p);
    if (scan_should_end(p)) break;
    p.source_number = i + 1;
    p.current_source.set(folders[i]);
    const std::uint64_t problems_before = p.problem_count.load();
    pool.execute([&] {
      tbb::task_group group;
      w.group = &group;
      const std::string& folder = folders[i];
      const ListedChild row{folder, 0, folder_time(folder), 1, 1, {}};
      std::vector<RowBatch> batches = batches_of(kNoEntry, std::span<const ListedChild>(&row, 1));
      const EntryId root = channel.send(batches, 1);
      p.count.fetch_add(1);
      group.run([&w, folder, root] { walk_folder(folder, root, w); });
      group.wait();
    });
    if (!scan_should_end(p) && p.problem_count.load() == problems_before)
      p.completed_sources.lock()->push_back(folders[i]);
  }
  channel.close();
  collector.join();
  stats.apply_seconds = collected.apply;
  stats.lock_wait_seconds = collected.wait;
  stats.max_lock_seconds = collected.max_hold;

  {
    // A folder that could not be listed gets a missing time, so a later check
    // lists it again.
    auto wr = index->write();
    for (EntryId id : p.retry_folders.get())
      if (id < wr->entry_total()) wr->set_entry_mtime(id, kMissingTime);
  }
  stats.walk_seconds = seconds_since(walk_start);

  const auto sort_start = Clock::now();
  if (p.stop) {
    p.finished = true;
    return stats;
  }
  (void)pause_wait(p);
  if (!p.stop) {
    if (matcher.index_archives && !p.end_scan && !p.memory_limit_reached && options.list_archives)
      options.list_archives(index, p, matcher);
    p.phase = 2;
    BuiltNameOrder built = pool.execute([&] {
      auto r = index->read();
      return build_name_order(*r);
    });
    auto wr = index->write();
    wr->install_name_order(std::move(built.order), built.sorted_until);
  }
  stats.sort_seconds = seconds_since(sort_start);
  return stats;
}

}  // namespace nv
