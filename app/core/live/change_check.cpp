#include "core/live/change_check.h"


#include <dirent.h>

#include <unordered_map>
#include <unordered_set>

#include <oneapi/tbb/task_group.h>

#include "core/base/thread_pool.h"
#include "core/base/translate.h"
#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/entry_walks.h"
#include "core/index/save_job.h"
#include "core/base/paths.h"
#include "core/scan/long_paths.h"
#include "core/scan/mounts.h"

namespace nv {
namespace {

// A work list this long is cut in two, the upper half going to a new task, so
// the walk spreads over the pool whatever the shape of the tree.
constexpr std::size_t kSplitItems = 64;

// What the tasks of one walk share.
struct Walk {
  const SharedIndex& index;
  IndexProgress& progress;
  const ExclusionMatcher& matcher;
  const RescanContext& ctx;
  NetworkMounts network_mounts;
  tbb::task_group& group;
  Guarded<std::vector<FolderDiff>>& diffs;
  Guarded<std::vector<std::pair<EntryId, std::int64_t>>>& times;
};

// What the index says of one folder of the walk, read under one lock.
struct FolderFacts {
  bool live = false;
  bool root = false;
  std::int64_t mtime = kMissingTime;
  std::vector<FolderToVisit> child_folders;
  // Two of its child folders read alike (see rescan_folder): which name on
  // disk is which entry cannot be told by walking down, so the folder is
  // listed, which takes them anew.
  bool children_read_alike = false;
};

bool child_folders_read_alike(const std::vector<FolderToVisit>& children) {
  std::unordered_set<std::string_view> seen;
  for (const FolderToVisit& c : children) {
    const std::string_view name = last_path_component(c.path);
    if (holds_replacement_char(name) && !seen.insert(name).second) return true;
  }
  return false;
}

// The names in the folder at `path` that the index can hold only with U+FFFD
// (bytes that are not UTF-8, or a U+FFFD of their own), as bytes on disk,
// grouped by the text the index holds, in the order the folder lists them.
Result<std::unordered_map<std::string, std::vector<std::string>>> names_by_replaced_text(const std::string& path) {
  Result<int> fd = open_folder_at_any_length(path);
  if (!fd) return fail(fd.error());
  DIR* dir = ::fdopendir(*fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(*fd);
    return fail(IoError::from_errno(err, path));
  }
  std::unordered_map<std::string, std::vector<std::string>> out;
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view raw = e->d_name;
    if (raw == "." || raw == "..") continue;
    std::string text = lossy_utf8(raw);
    if (holds_replacement_char(text)) out[std::move(text)].emplace_back(raw);
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) return fail(IoError::from_errno(err, path));
  return out;
}

// Gives the child folders whose stored names hold U+FFFD their paths on disk:
// each takes a name of the folder's listing whose bytes give its text (names
// that became one text are paired in order; either way each is checked
// against a folder of that name). A child no name is left for cannot be
// reached: it is dropped and counted, so the source is not complete.
void find_children_on_disk(const std::string& path, std::vector<FolderToVisit>& children, IndexProgress& p) {
  const auto replaced = [](const FolderToVisit& c) { return holds_replacement_char(last_path_component(c.path)); };
  if (std::none_of(children.begin(), children.end(), replaced)) return;
  Result<std::unordered_map<std::string, std::vector<std::string>>> names = names_by_replaced_text(path);
  std::unordered_map<std::string, std::size_t> taken;
  std::erase_if(children, [&](FolderToVisit& c) {
    if (!replaced(c)) return false;
    const std::string text(last_path_component(c.path));
    const std::vector<std::string>* on_disk = nullptr;
    if (names)
      if (auto found = names->find(text); found != names->end()) on_disk = &found->second;
    std::size_t& next = taken[text];
    if (on_disk == nullptr || next >= on_disk->size()) {
      p.problem_count.fetch_add(1);
      return true;
    }
    c.path = join_path(path, (*on_disk)[next++]);
    return false;
  });
}

FolderFacts facts_of(const Walk& w, const FolderToVisit& item) {
  FolderFacts f;
  auto r = w.index->read();
  const IndexStore& s = *r;
  if (item.id >= s.entry_total() || !s.record(item.id).live()) return f;
  const EntryRecord& rec = s.record(item.id);
  f.live = true;
  f.root = rec.parent == kNoEntry;
  f.mtime = rec.mtime;
  f.child_folders = live_child_folders(s, item.id, item.path, w.network_mounts);
  f.children_read_alike = child_folders_read_alike(f.child_folders);
  return f;
}

void check_folder_job(const Walk& w, std::vector<FolderToVisit> work) {
  IndexProgress& p = w.progress;
  while (!work.empty()) {
    const FolderToVisit item = std::move(work.back());
    work.pop_back();
    if (!pause_wait(p)) return;  // stop: the rest of the list is dropped

    const std::string text = lossy_utf8(item.path);
    // An excluded folder keeps what the index holds of it.
    if (is_folder_excluded(w.matcher, last_path_component(text), text)) continue;
    if (p.count.fetch_add(1) % 64 == 0) publish_current_folder(p, item.path);

    FolderFacts facts = facts_of(w, item);
    if (!facts.live) continue;
    const Result<std::int64_t> time = folder_time_on_disk(item.path);
    const std::int64_t now = unix_time_now();
    if (!time) {
      const IoErrorKind kind = time.error().kind();
      if (kind == IoErrorKind::not_found && !facts.root) {
        FolderDiff gone;
        gone.removed.push_back(item.id);
        w.diffs.lock()->push_back(std::move(gone));
      } else if (kind != IoErrorKind::permission_denied) {
        p.problem_count.fetch_add(1);
      }
      p.done.fetch_add(1);
      continue;
    }

    std::vector<FolderToVisit> next;
    if (*time == facts.mtime && folder_time_settled(*time, now) && !facts.children_read_alike) {
      next = std::move(facts.child_folders);
      find_children_on_disk(item.path, next, p);
    } else {
      FolderDiff diff;
      auto subfolders = rescan_folder(w.index, item.id, item.path, diff, w.ctx);
      if (!diff.empty()) w.diffs.lock()->push_back(std::move(diff));
      if (subfolders) {
        w.times.lock()->emplace_back(item.id, folder_time_settled(*time, now) ? *time : kMissingTime);
        next = std::move(*subfolders);
      }
    }
    p.done.fetch_add(1);
    for (FolderToVisit& f : next) work.push_back(std::move(f));
    if (work.size() >= kSplitItems) {
      const std::size_t keep = work.size() / 2;
      auto upper = std::make_shared<std::vector<FolderToVisit>>(
          std::make_move_iterator(work.begin() + static_cast<std::ptrdiff_t>(keep)),
          std::make_move_iterator(work.end()));
      work.resize(keep);
      w.group.run([&w, upper] { check_folder_job(w, std::move(*upper)); });
    }
  }
}

// index.journal alone, for a check that changed nothing.
Result<void> save_journal_only(const ChangeCheckTask& t) {
  if (!t.journal) return {};
  auto s = t.journal->lock();
  load_source_journal(*s, t.index_path, t.key);
  if (auto r = write_journal_sidecar(s->current, t.index_path, t.key); !r) return r;
  s->loaded = s->current;
  return {};
}

// Saves and records the history (the check's last step before it ends).
void save_and_record(ChangeCheckTask& t, std::int64_t start) {
  IndexProgress& p = *t.progress;
  IndexWorkerShared& worker = *t.worker;
  Result<void> saved;
  if (worker.dirty.exchange(false)) {
    saved = save_index_job(t.index, t.index_path, t.key, *t.save_progress, journal_step(t.journal));
  } else {
    saved = save_journal_only(t);
  }
  if (!saved) {
    worker.dirty.store(true);  // a later save tries again
    p.save_error.set(translate_format("Saving failed: {e}", {{"e", saved.error().message()}}));
    return;
  }
  if (p.stop.load()) return;
  record_finished_check(t.history, t.sources, p.completed_sources.get(), start, t.unix_now());
  if (Result<void> r = save_check_history(t.history, t.index_path, t.key); !r)
    p.save_error.set(translate_format("Could not save check history: {e}", {{"e", r.error().message()}}));
  if (t.send_history) t.send_history(t.history, t.index_path, t.key);
}

}  // namespace

std::pair<std::vector<std::string>, std::vector<std::string>> split_server_sources(
    std::span<const std::string> sources) {
  std::pair<std::vector<std::string>, std::vector<std::string>> out;
  for (const std::string& s : sources) (is_remote_source(s) ? out.first : out.second).push_back(s);
  return out;
}

std::vector<FolderToVisit> live_child_folders(const IndexStore& s, EntryId folder, const std::string& path,
                                              const NetworkMounts& network_mounts) {
  std::vector<FolderToVisit> out;
  for (EntryId c = s.first_child(folder); c != kNoEntry; c = s.next_sibling(c)) {
    const EntryRecord& r = s.record(c);
    if (!r.live() || !r.folder()) continue;
    std::string child = join_path(path, s.name(c));
    if (network_mounts && !network_mounts->empty() && network_mounts->contains(child)) continue;
    out.push_back({c, std::move(child)});
  }
  return out;
}

std::uint64_t run_change_check(const SharedIndex& index, IndexProgress& progress, const ExclusionMatcher& matcher,
                               std::span<const std::string> sources, const ChangeSeams& seams) {
  progress.phase = 0;
  progress.total = 0;
  std::vector<FolderToVisit> roots;
  {
    auto r = index->read();
    for (EntryId root : r->roots())
      if (root_matches_sources(*r, root, sources)) roots.push_back({root, entry_path(*r, root)});
  }
  progress.source_count = roots.size();

  NamedPool pool("check", check_pool_threads(processor_count()));
  Guarded<std::vector<FolderDiff>> diffs;
  Guarded<std::vector<std::pair<EntryId, std::int64_t>>> times;
  const RescanContext ctx{matcher, progress, seams, progress.problem_count};
  const NetworkMounts network_mounts = seams.network ? seams.network() : nullptr;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    if (!pause_wait(progress)) break;
    const FolderToVisit& root = roots[i];
    progress.source_number = i + 1;
    progress.current_source.set(root.path);
    publish_current_folder(progress, root.path);
    const std::uint64_t problems_before = progress.problem_count.load();
    pool.execute([&] {
      tbb::task_group group;
      const Walk walk{index, progress, matcher, ctx, network_mounts, group, diffs, times};
      group.run([&walk, first = root] { check_folder_job(walk, {first}); });
      group.wait();
    });
    if (!progress.stop.load() && progress.problem_count.load() == problems_before)
      progress.completed_sources.lock()->push_back(root.path);
  }
  if (progress.stop.load()) return 0;

  progress.phase = 4;
  std::vector<FolderDiff> batch = std::move(*diffs.lock());
  const std::vector<std::pair<EntryId, std::int64_t>> new_times = std::move(*times.lock());
  auto w = index->write();
  for (const auto& [id, time] : new_times)
    if (id < w->entry_total() && w->record(id).live()) w->set_entry_mtime(id, time);
  const std::uint64_t changes = apply_folder_diffs(*w, std::move(batch));
  if (!new_times.empty() || changes > 0) progress.index_changed = true;
  return changes;
}

void change_check_thread(ChangeCheckTask task) {
  std::unique_lock<std::mutex> check_guard;
  if (task.check_lock) check_guard = std::unique_lock(*task.check_lock);
  // The save lock before update_lock, as the exclusions update takes them.
  std::unique_lock<std::mutex> save_guard;
  if (task.save_lock) save_guard = std::unique_lock(*task.save_lock);
  std::unique_lock update_guard(task.worker->update_lock);
  if (!task.unix_now) task.unix_now = unix_time_now;
  IndexProgress& p = *task.progress;
  const std::int64_t start = task.unix_now();
  const auto [servers, locals] = split_server_sources(task.sources);

  if (task.journal) {
    auto s = task.journal->lock();
    load_source_journal(*s, task.index_path, task.key);
    // No source of this platform has a change journal (journal_state.h): every
    // local source is checked in full.
  }

  std::uint64_t changes = 0;
  if (pause_wait(p)) {
    if (!locals.empty()) changes = run_change_check(task.index, p, task.matcher, locals, task.seams);
    if (!servers.empty() && !p.stop.load() && task.refresh_servers)
      changes += task.refresh_servers(task.index, p, task.matcher, servers, ServerListLimits{});
  }
  if (changes > 0) p.index_changed = true;
  if (changes > 0) task.worker->change_generation.fetch_add(1);
  if (p.index_changed.load()) task.worker->dirty.store(true);

  const bool may_save = !p.stop.load() && !(task.save_flag && task.save_flag->exchange(true));
  if (may_save) {
    save_and_record(task, start);
    if (task.save_flag) task.save_flag->store(false);
  }

  task.worker->hold_live_changes.store(false);
  p.finished.store(true);
  if (task.request_repaint) task.request_repaint();
}

}  // namespace nv
