#include "core/live/live_monitor.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>
#include <variant>

#include "core/base/paths.h"
#include "core/base/thread_pool.h"
#include "core/base/unicode.h"
#include "core/index/source_key.h"
#include "core/live/check_history.h"
#include "core/scan/scan_folder.h"

namespace nv {

namespace {

constexpr auto kStopPoll = std::chrono::milliseconds(100);

std::string text_of(std::string_view bytes) {
  return is_valid_utf8(bytes) ? std::string(bytes) : lossy_utf8(bytes);
}

bool within_any(std::string_view path, std::span<const std::string> folders) {
  for (const std::string& f : folders)
    if (path_within_exact(path, f)) return true;
  return false;
}

void request_full_check(const LiveEventContext& ctx) {
  ctx.worker->full_check_requested.store(true);
  if (ctx.repaint) ctx.repaint();
}

// Events were lost, or the watcher failed: besides the check, the window
// starts the watch anew after it (folders made meanwhile may be unwatched).
void report_lost_watch(const LiveEventContext& ctx) {
  ctx.worker->watch_lost.store(true);
  request_full_check(ctx);
}

// One hand-over (see live_monitor.h). Folders that arrive while changes are
// held, or while the workers stop, go back into the set rather than being
// lost: a change check that started meanwhile would find new names, but not a
// file that only grew.
void hand_over(LiveFolderSet& pending, LiveClock::time_point now, const std::vector<std::string>& own,
               const LiveEventContext& ctx) {
  std::vector<std::string> folders = pending.take(now, own);
  if (folders.empty()) return;
  IndexWorkerShared& w = *ctx.worker;
  std::lock_guard lk(w.update_lock);
  const auto put_back = [&] {
    for (std::string& f : folders) pending.restore(std::move(f));
  };
  if (w.progress->stop.load() || w.hold_live_changes.load()) return put_back();
  SharedIndex index = w.index.get();
  std::shared_ptr<const ExclusionMatcher> matcher = w.matcher.get();
  if (!index || !ctx.apply) return;
  const ExclusionMatcher none;
  Result<ChangesApplied> applied = ctx.apply(index, folders, matcher ? *matcher : none, *w.progress);
  if (!applied) {
    // Stopped while listing: the folders stay for the next watch or the final
    // save. Not ready (no index yet): the check after the load covers them.
    if (applied.error().is_cancelled()) put_back();
    return;
  }
  if (applied->changes > 0) {
    note_index_change(w);
    if (ctx.repaint) ctx.repaint();
  }
  // What could not be listed goes to a check of every source.
  if (applied->unavailable > 0) request_full_check(ctx);
}

}  // namespace

void LiveFolderSet::add(const WatchEvent& event) {
  auto move = event.moves.begin();
  auto appeared = event.appeared.begin();
  // The moves and folders that came before the path at `i` (all at the end).
  const auto up_to = [&](std::size_t i) {
    for (; move != event.moves.end() && move->after <= i; ++move) follow(*move);
    for (; appeared != event.appeared.end() && appeared->after <= i; ++appeared) {
      std::string_view p = trim_trailing_slashes(appeared->path);
      if (!p.empty()) folders_.insert(std::string(p));
    }
  };
  for (std::size_t i = 0; i < event.paths.size(); ++i) {
    up_to(i);
    std::string_view p = trim_trailing_slashes(event.paths[i]);
    if (p.empty() || p == "/" || p.find('/') == std::string_view::npos) continue;
    folders_.insert(parent_folder(p));
  }
  up_to(SIZE_MAX);
}

void LiveFolderSet::follow(const WatchMove& move) {
  const std::string_view from = trim_trailing_slashes(move.from);
  if (from.empty() || from == move.to) return;
  std::vector<std::string> moved;
  for (auto it = folders_.lower_bound(std::string(from)); it != folders_.end() && it->starts_with(from);) {
    if (path_within_exact(*it, from)) {
      moved.push_back(move.to + it->substr(from.size()));
      it = folders_.erase(it);
    } else {
      ++it;
    }
  }
  for (std::string& f : moved) folders_.insert(std::move(f));
}

void LiveFolderSet::restore(std::string folder) { folders_.insert(std::move(folder)); }

void LiveFolderSet::take_carried(IndexWorkerShared& worker) {
  std::vector<std::string> carried;
  worker.live_pending.lock()->swap(carried);
  for (std::string& f : carried) folders_.insert(std::move(f));
}

void LiveFolderSet::carry(IndexWorkerShared& worker) {
  if (folders_.empty()) return;
  auto left = worker.live_pending.lock();
  for (const std::string& f : folders_) left->push_back(f);
  folders_.clear();
}

bool LiveFolderSet::due(LiveClock::time_point now, bool held) const {
  return !folders_.empty() && !held && now - last_hand_over_ >= kLiveHandOverGap;
}

LiveClock::duration LiveFolderSet::wait(LiveClock::time_point now, bool held) const {
  if (folders_.empty() || held) return kLiveReceiveLimit;
  const LiveClock::duration left = last_hand_over_ + kLiveHandOverGap - now;
  return std::clamp<LiveClock::duration>(left, LiveClock::duration::zero(), kLiveReceiveLimit);
}

std::vector<std::string> LiveFolderSet::take(LiveClock::time_point now, std::span<const std::string> own_folders) {
  last_hand_over_ = now;
  const std::vector<std::string> own = own_folders_to_skip(own_folders);
  std::vector<std::string> out;
  out.reserve(folders_.size());
  for (const std::string& f : folders_)
    if (!within_any(f, own)) out.push_back(f);
  folders_.clear();
  return out;
}

WatchFolderFilter live_watch_filter(std::shared_ptr<const ExclusionMatcher> matcher,
                                    std::vector<std::string> own_folders) {
  return [matcher = std::move(matcher), own = own_folders_to_skip(own_folders)](std::string_view name,
                                                                               std::string_view path) {
    if (within_any(path, own)) return false;
    if (!matcher) return true;
    if (matcher->skip_hidden && name.starts_with('.')) return false;
    return !is_folder_excluded(*matcher, text_of(name), text_of(path));
  };
}

LiveWatch::~LiveWatch() {
  watcher_.reset();  // closes the channel: "live-updates" drains it and ends
  if (updates_.joinable()) updates_.join();
}

void live_event_thread(std::shared_ptr<WatchChannel> in, LiveEventContext ctx) {
  IndexWorkerShared& w = *ctx.worker;
  LiveFolderSet pending(LiveClock::now());
  while (true) {
    // What a watch before this one left (it may end after this one started).
    pending.take_carried(w);
    std::optional<WatchMessage> message = in->recv_for(pending.wait(LiveClock::now(), w.hold_live_changes.load()));
    if (message) {
      if (const auto* event = std::get_if<WatchEvent>(&*message)) {
        if (event->rescan) report_lost_watch(ctx);
        pending.add(*event);
      } else {
        report_lost_watch(ctx);
      }
    }
    // Once the watcher is gone, what is queued is taken and nothing more is
    // handed over: the window is closing or a new watch replaces this one,
    // and what is pending is left to the next watch or the final save.
    if (in->closed()) {
      if (message) continue;
      pending.carry(w);
      return;
    }
    const LiveClock::time_point now = LiveClock::now();
    if (pending.due(now, w.hold_live_changes.load())) hand_over(pending, now, ctx.own_data_paths, ctx);
  }
}

std::unique_ptr<LiveWatch> start_live_watcher(const LiveEventContext& ctx, std::span<const std::string> roots,
                                              const WatcherFactory& make_watcher,
                                              const std::function<bool()>& stopping) {
  IndexWorkerShared& w = *ctx.worker;
  auto channel = std::make_shared<WatchChannel>();
  Result<std::unique_ptr<FolderWatcher>> watcher = fail(IoError::other("live monitoring: no watcher"));
  if (make_watcher) watcher = make_watcher(channel, live_watch_filter(w.matcher.get(), ctx.own_data_paths));
  if (!watcher) {
    // Not one root is watched: say so, rather than leave the count of an
    // earlier watch standing.
    w.watch_failed_count.store(roots.size());
    return nullptr;
  }
  w.watch_failed_count.store(0);
  std::uint64_t watched = 0;
  for (const std::string& root : roots) {
    if (!pause_wait(*w.progress) || (stopping && stopping())) return nullptr;
    Result<WatchTreeReport> r = (*watcher)->watch_tree(root, stopping);
    if (r) {
      watched += 1;
    } else if (r.error().is_cancelled()) {
      return nullptr;
    } else {
      w.watch_failed_count.fetch_add(1);
    }
  }
  if (watched == 0) return nullptr;
  std::thread updates;
  try {
    updates = std::thread([channel, ctx] {
      set_thread_name("live-updates");
      live_event_thread(channel, ctx);
    });
  } catch (const std::system_error&) {
    w.watch_failed_count.store(roots.size());
    return nullptr;
  }
  return std::make_unique<LiveWatch>(std::move(*watcher), std::move(updates));
}

std::uint64_t apply_left_live_changes(IndexWorkerShared& worker, const SharedIndex& index, const ChangeSeams& seams,
                                      std::span<const std::string> roots, const std::string& index_path,
                                      std::string_view key_text, std::chrono::milliseconds limit) {
  std::vector<std::string> folders;
  worker.live_pending.lock()->swap(folders);
  if (folders.empty()) return 0;
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());

  Result<ChangesApplied> applied = fail(IoError::other("no index"));
  if (index) {
    IndexProgress progress;
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::thread timer([&] {
      std::unique_lock lk(mu);
      if (!cv.wait_for(lk, limit, [&] { return done; })) progress.stop = true;
    });
    std::shared_ptr<const ExclusionMatcher> matcher = worker.matcher.get();
    const ExclusionMatcher none;
    applied = apply_changed_folders(index, folders, matcher ? *matcher : none, progress, seams);
    {
      std::lock_guard lk(mu);
      done = true;
    }
    cv.notify_all();
    timer.join();
  }
  if (applied && applied->changes > 0) note_index_change(worker);
  if (applied && applied->unavailable == 0) return applied->changes;

  // Left undone: the sources that hold these folders are due at the next start.
  CheckHistory history = load_check_history(index_path, key_text);
  bool marked = false;
  for (const std::string& root : roots) {
    const bool holds = std::any_of(folders.begin(), folders.end(),
                                   [&](const std::string& f) { return path_within(f, root); });
    if (holds) marked |= history.erase(source_key(root)) > 0;
  }
  if (marked) (void)save_check_history(history, index_path, key_text);
  return applied ? applied->changes : 0;
}

void watch_supervisor_thread(LiveMonitorInputs in) {
  if (in.journal) {
    auto state = in.journal->lock();
    load_source_journal(*state, in.index_path, in.key_text);
  }
  // No volume of this platform has a change journal (open_volume_journal),
  // so every root is watched live.
  IndexWorkerShared& w = *in.worker;
  const auto stopping = [&] { return (in.stop && in.stop->load()) || w.progress->stop.load(); };
  LiveEventContext ctx{in.worker, in.repaint, in.own_data_paths, in.apply};
  std::unique_ptr<LiveWatch> watch;
  if (in.roots.empty()) {
    w.watch_failed_count.store(0);
  } else {
    watch = start_live_watcher(ctx, in.roots, in.make_watcher, stopping);
  }
  if (in.on_watching && !stopping()) in.on_watching(w.watch_failed_count.load());
  while (!stopping()) std::this_thread::sleep_for(kStopPoll);
  watch.reset();
}

}  // namespace nv
