#include "core/live/change_applier.h"

#include <sys/stat.h>

#include <unordered_map>
#include <unordered_set>

#include "core/base/file_times.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/entry_walks.h"
#include "core/live/check_history.h"
#include "core/scan/listing_match.h"
#include "core/scan/long_paths.h"
#include "core/scan/mounts.h"
#include "core/scan/scan_folder.h"

namespace nv {
namespace {

// A raised stop flag: the cancelled kind (interrupted means EINTR).
IoError stopped() { return {IoErrorKind::cancelled, std::string(kChangeUpdateInterrupted)}; }

// A compressed file whose size or time changed, to be listed again once the
// read lock is gone.
struct ArchiveToRelist {
  EntryId id;
  std::string path;  // bytes on disk
  std::string name;
  std::vector<EntryId> old_members;
};

// The names of a folder's subfolders that read alike in the index: names
// holding U+FFFD that two or more folder rows of its listing, or two or more
// of its indexed child folders, share. Which row is which entry cannot be
// told (see rescan_folder). Files need no such care: one that is paired
// with the other's entry takes its size and time, and nothing hangs below.
// Empty unless a folder row holds U+FFFD.
std::unordered_set<std::string> names_read_alike(const IndexStore& s, EntryId folder,
                                                 const std::vector<ListedChild>& rows) {
  std::unordered_map<std::string, std::pair<int, int>> seen;  // rows, children
  for (const ListedChild& row : rows)
    if (row.is_folder && holds_replacement_char(row.name)) seen[row.name].first += 1;
  std::unordered_set<std::string> out;
  if (seen.empty()) return out;
  for (EntryId c = s.first_child(folder); c != kNoEntry; c = s.next_sibling(c))
    if (s.record(c).live() && s.record(c).folder() && holds_replacement_char(s.name(c)))
      seen[std::string(s.name(c))].second += 1;
  for (const auto& [name, count] : seen)
    if (count.first > 1 || count.second > 1) out.insert(name);
  return out;
}

// Whether another live folder beside `id` has its name.
bool has_folder_named_alike(const IndexStore& s, EntryId id) {
  const EntryId parent = s.record(id).parent;
  if (parent == kNoEntry) return false;
  const std::string_view name = s.name(id);
  for (EntryId c = s.first_child(parent); c != kNoEntry; c = s.next_sibling(c))
    if (c != id && s.record(c).live() && s.record(c).folder() && s.name(c) == name) return true;
  return false;
}

// The folder to list for `path` (bytes on disk), whose entry is `id`: itself,
// or when it or a folder above it reads alike with a folder beside it, the
// folder that holds the highest such one: its listing takes the whole group
// of names anew, where listing one of them could pair it with the other's
// entry.
std::pair<EntryId, std::string> folder_to_list(const IndexStore& s, EntryId id, std::string_view path) {
  std::pair<EntryId, std::string> out{id, std::string(path)};
  std::string at(trim_trailing_slashes(path));
  for (EntryId cur = id, parent; (parent = s.record(cur).parent) != kNoEntry; cur = parent) {
    std::string parent_path = parent_folder(at);
    if (holds_replacement_char(s.name(cur)) && has_folder_named_alike(s, cur)) out = {parent, parent_path};
    at = std::move(parent_path);
  }
  return out;
}

void relist_archive(const ArchiveToRelist& a, FolderDiff& diff, const RescanContext& ctx) {
  const ArchiveRelist r = ctx.seams.archives(a.path, a.name, ParentRef::existing(a.id), diff.new_entries, ctx.matcher);
  if (r == ArchiveRelist::not_archive) return;
  // Listed or not, the old members go: a file that cannot be read keeps none.
  diff.removed.insert(diff.removed.end(), a.old_members.begin(), a.old_members.end());
  if (r == ArchiveRelist::failed) ctx.progress.archives_failed.fetch_add(1);
  if (r == ArchiveRelist::truncated) ctx.progress.archives_cut.fetch_add(1);
}

}  // namespace

Result<std::vector<ListedChild>> RescanContext::list(std::string_view path) const {
  if (seams.lister) return seams.lister(path, matcher, progress);
  return list_folder(path, matcher, progress, seams.network);
}

bool RescanContext::own_folder(std::string_view path) const {
  return !seams.own_data_folders.empty() && is_own_data_folder(lossy_utf8(path), seams.own_data_folders);
}

Result<std::int64_t> folder_time_on_disk(const std::string& path) {
  struct stat st {};
  if (const int err = stat_at_any_length(path, st, /*follow=*/true); err != 0)
    return fail(IoError::from_errno(err, path));
  return whole_seconds(st.st_mtim);
}

bool folder_time_settled(std::int64_t time, std::int64_t now) { return time != kMissingTime && time != now; }

void rescan_subtree(const std::string& base_path, ParentRef parent, const ListedChild& child,
                    std::vector<PendingEntry>& out, const RescanContext& ctx) {
  struct Item {
    std::string base;  // bytes on disk
    ParentRef parent;
    ListedChild child;
  };
  std::vector<Item> stack;
  stack.push_back({base_path, parent, child});
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    const ListedChild& c = item.child;
    const std::string path = join_path(item.base, on_disk_name(c));
    if (c.is_folder && ctx.own_folder(path)) continue;
    const std::size_t k = out.size();
    out.push_back(PendingEntry{c.name, c.size, c.mtime, c.is_folder, item.parent, 0});
    if (c.descend) {
      Result<std::vector<ListedChild>> listed = ctx.list(path);
      if (!listed) {
        if (listed.error().kind() != IoErrorKind::permission_denied) {
          ctx.unavailable.fetch_add(1);
          out[k].mtime = kMissingTime;
        }
        continue;
      }
      // Reversed onto the stack, so the children come out in listing order.
      for (auto it = listed->rbegin(); it != listed->rend(); ++it)
        stack.push_back({path, ParentRef::pending(k), std::move(*it)});
    } else if (!c.is_folder && ctx.matcher.index_archives && ctx.seams.archives) {
      const ArchiveRelist r = ctx.seams.archives(path, c.name, ParentRef::pending(k), out, ctx.matcher);
      if (r == ArchiveRelist::failed) ctx.progress.archives_failed.fetch_add(1);
      if (r == ArchiveRelist::truncated) ctx.progress.archives_cut.fetch_add(1);
    }
  }
}

std::optional<std::vector<FolderToVisit>> rescan_folder(const SharedIndex& index, EntryId id, const std::string& path,
                                                        FolderDiff& diff, const RescanContext& ctx) {
  Result<std::vector<ListedChild>> listed = ctx.list(path);
  if (!listed) {
    const IoErrorKind kind = listed.error().kind();
    if (kind == IoErrorKind::not_found) {
      // A name that is not UTF-8 is known to the index only with U+FFFD in
      // place of its bytes: a path built from it names nothing on disk, and
      // a path of such bytes found the entry by its text, which a folder
      // still there may share (one of two that read alike is removed, the
      // other stays). Such a folder goes with its parent's listing, never
      // for not being found here.
      if (holds_replacement_char(path) || !is_valid_utf8(path)) return std::nullopt;
      bool root = false;
      {
        auto r = index->read();
        root = id < r->entry_total() && r->record(id).parent == kNoEntry;
      }
      if (!root) {
        diff.removed.push_back(id);
        return std::nullopt;
      }
    }
    if (kind != IoErrorKind::permission_denied) ctx.unavailable.fetch_add(1);
    return std::nullopt;
  }
  std::vector<ListedChild>& rows = *listed;

  std::vector<FolderToVisit> subfolders;
  std::vector<const ListedChild*> new_rows;
  std::vector<ArchiveToRelist> archives;
  {
    auto r = index->read();
    const IndexStore& s = *r;
    if (id >= s.entry_total() || !s.record(id).live()) return subfolders;  // removed meanwhile
    diff.compared_until = s.entry_total();
    ListingMatch children(s, id, {.key = ChildMatcher::Key::lower, .exact_name_replaces = true});
    const std::unordered_set<std::string> alike = names_read_alike(s, id, rows);
    for (const ListedChild& row : rows) {
      const std::string child_path = join_path(path, on_disk_name(row));
      // Left out, as the scan leaves it out; an entry of it goes with the leftovers.
      if (row.is_folder && ctx.own_folder(child_path)) continue;
      // Names that read alike: every entry of the name goes with the
      // leftovers and every row comes in anew with all it holds.
      if (row.is_folder && !alike.empty() && alike.contains(row.name)) {
        new_rows.push_back(&row);
        continue;
      }
      const RowMatch found = children.match(row.name, row.is_folder != 0, row.size, row.mtime);
      switch (found.standing) {
        case RowStanding::replaced:
          diff.removed.push_back(found.old);
          [[fallthrough]];
        case RowStanding::added:
          new_rows.push_back(&row);
          break;
        case RowStanding::unchanged:
          if (row.descend) subfolders.push_back({found.old, child_path});
          break;
        case RowStanding::changed:  // a file: folder times are the folder's own walk's
          diff.updates.push_back({found.old, row.size, row.mtime});
          if (ctx.matcher.index_archives && ctx.seams.archives)
            archives.push_back({found.old, child_path, row.name, collect_live_children(s, s.first_child(found.old))});
          break;
      }
    }
    children.append_leftovers(diff.removed);
  }
  // The disk work comes after the lock.
  for (const ArchiveToRelist& a : archives) relist_archive(a, diff, ctx);
  for (const ListedChild* row : new_rows) rescan_subtree(path, ParentRef::existing(id), *row, diff.new_entries, ctx);
  return subfolders;
}

Result<ChangesApplied> apply_changed_folders(const SharedIndex& index, std::span<const std::string> paths,
                                            const ExclusionMatcher& matcher, IndexProgress& progress,
                                            const ChangeSeams& seams) {
  if (!pause_wait(progress)) return fail(stopped());

  struct Named {
    EntryId id;
    std::string path;  // as given: bytes on disk
    std::int64_t mtime;
  };
  std::vector<Named> folders;
  {
    auto r = index->read();
    const IndexStore& s = *r;
    if (s.sorted_until() == 0) return fail(IoError::other(std::string(kIndexNotReady)));
    const NetworkMounts mounts = seams.network ? seams.network() : nullptr;
    std::unordered_set<EntryId> seen;
    for (const std::string& path : paths) {
      const std::string text = lossy_utf8(path);
      if (is_folder_excluded(matcher, last_path_component(text), text)) continue;
      const FolderLookup found = find_folder_by_path(s, path);
      if (found.kind != FolderLookupKind::found) continue;
      const auto [id, listed_path] = folder_to_list(s, found.id, path);
      const EntryRecord& rec = s.record(id);
      // A network share's mount folder is never listed here.
      if (rec.parent != kNoEntry && mounts && !mounts->empty() &&
          (mounts->contains(entry_path(s, id)) || mounts->contains(listed_path)))
        continue;
      if (seen.insert(id).second) folders.push_back({id, listed_path, rec.mtime});
    }
  }

  std::atomic<std::uint64_t> unavailable{0};
  const RescanContext ctx{matcher, progress, seams, unavailable};
  std::vector<FolderDiff> diffs;
  for (const Named& f : folders) {
    if (!pause_wait(progress)) return fail(stopped());
    // Read before the listing: a change made while it is listed leaves the
    // stored time older than the folder, so the next check lists it again.
    const Result<std::int64_t> read = folder_time_on_disk(f.path);
    const std::int64_t now = unix_time_now();
    FolderDiff diff;
    const bool listed = rescan_folder(index, f.id, f.path, diff, ctx).has_value();
    if (listed && read) {
      const std::int64_t time = folder_time_settled(*read, now) ? *read : kMissingTime;
      if (time != f.mtime) diff.updates.push_back({f.id, 0, time});
    }
    if (!diff.empty()) diffs.push_back(std::move(diff));
  }

  if (!pause_wait(progress) || progress.stop.load()) return fail(stopped());
  // A folder that could not be listed costs only its own changes (see the
  // header): the rest of the batch is applied.
  ChangesApplied out{.unavailable = unavailable.load()};
  if (diffs.empty()) return out;
  auto w = index->write();
  out.changes = apply_folder_diffs(*w, std::move(diffs));
  return out;
}

std::uint64_t apply_changed_folders_quietly(const SharedIndex& index, std::span<const std::string> paths,
                                            const ExclusionMatcher& matcher, IndexProgress& progress,
                                            const ChangeSeams& seams) {
  Result<ChangesApplied> r = apply_changed_folders(index, paths, matcher, progress, seams);
  return r ? r->changes : 0;
}

}  // namespace nv
