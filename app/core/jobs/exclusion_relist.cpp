#include "core/jobs/exclusion_relist.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "core/base/file_times.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/scan/folder_chain.h"
#include "core/scan/folder_diff.h"
#include "core/scan/listing_match.h"
#include "core/scan/long_paths.h"
#include "core/scan/scan_folder.h"

namespace nv {
namespace {

// The folders a relisting went through to reach a path, read from disk: for
// the folders it starts from, which the index names but no walk reached in
// this run. Consecutive items share most of their leading folders (they come
// in the order the scan made them), so the last path's are kept and only the
// folders past the shared part are read again.
class DiskAncestry {
 public:
  FolderChain of(const std::string& path) {
    const std::vector<std::string> parts = path_component_texts(path);
    const size_t wanted = parts.empty() ? 0 : parts.size() - 1;  // the folders above it
    size_t same = 0;
    while (same < wanted && same < parts_.size() && parts_[same] == parts[same]) ++same;
    parts_.resize(same);
    keys_.resize(std::min(keys_.size(), same));
    std::string prefix;
    for (size_t i = 0; i < wanted; ++i) {
      prefix = i == 0 ? parts[0] : join_path(prefix, parts[i]);
      if (i < same) continue;
      parts_.push_back(parts[i]);
      struct stat st {};
      if (keys_.size() == i && stat_at_any_length(prefix, st, /*follow=*/true) == 0) keys_.push_back(folder_key(st));
    }
    return std::make_shared<const std::vector<FolderKey>>(keys_);
  }

 private:
  std::vector<std::string> parts_;  // components of the last path's parent
  std::vector<FolderKey> keys_;     // the readable leading folders among them
};

struct RelistRun {
  const SharedIndex& index;
  IndexProgress& job;
  const ExclusionMatcher& rules;
  const FolderLister& lister;
  std::span<const std::string> own;  // the program's own folders, never listed in
  DiskAncestry& ancestry;

  Result<std::vector<ListedChild>> list(const std::string& path) const {
    if (lister) return lister(path, rules, job);
    return list_folder(path, rules, job);
  }
};

// An item waiting on the stack, with the folders the walk went through to
// reach it (null for an item the run starts from).
struct PendingItem {
  RescanItem item;
  FolderChain ancestors;
};

struct RelistOutcome {
  std::uint64_t changes = 0;
  bool run_ended = false;  // stopped: no further item may start
};

std::uint64_t live_count(const SharedIndex& index) {
  auto r = index->read();
  return r->live_count();
}

// Waits while paused; false (after writing the outcome text) once stop or
// end_scan is raised.
bool wait_unless_stopped(const RelistRun& run) {
  (void)pause_wait(run.job);  // its "cancelled" is told by the flags below
  if (!run.job.stop.load() && !run.job.end_scan.load()) return true;
  exclusion_outcome_message(run.job, live_count(run.index));
  return false;
}

// The folder test on a path as bytes on disk: the rules see it as UTF-8. The
// hidden-entries switch counts too: the removal pass judges every entry, roots
// included, by its own name, so a folder it would remove is not listed back.
bool excluded_folder(const ExclusionMatcher& rules, const std::string& path) {
  const std::string text = lossy_utf8(path);
  const std::string_view name = last_path_component(text);
  if (rules.skip_hidden && name.starts_with('.')) return true;
  return is_folder_excluded(rules, name, text);
}

// Whether the hidden-entries switch keeps out one of the folders of `path`
// below the live folder `anchor_path`, which the merge would create.
bool hidden_below(const ExclusionMatcher& rules, const std::string& anchor_path, const std::string& path) {
  if (!rules.skip_hidden) return false;
  const auto anchor_parts = path_component_texts(anchor_path);
  const auto parts = path_component_texts(lossy_utf8(path));
  for (size_t i = anchor_parts.size(); i < parts.size(); ++i)
    if (parts[i].starts_with('.')) return true;
  return false;
}

bool is_folder_on_disk(const std::string& path) {
  struct stat st {};
  return stat_at_any_length(path, st, /*follow=*/true) == 0 && S_ISDIR(st.st_mode);
}

// The real paths on disk of a folder missing from the index, below the live
// folder `anchor_path`. Path rules other than literal ones compare lower-cased,
// so the text may differ from the folder's name in letter case: at each level
// the name as written is taken when it exists, else every folder whose
// lower-cased name equals the lower-cased component. Empty when nothing is
// there.
std::vector<std::string> real_paths_below(const std::string& anchor_path, const std::string& target) {
  const auto anchor_parts = path_component_texts(anchor_path);
  const auto target_parts = path_component_texts(target);
  std::vector<std::string> bases{anchor_path};
  for (size_t i = anchor_parts.size(); i < target_parts.size(); ++i) {
    const std::string& component = target_parts[i];
    const std::string lower = to_lower(component);
    std::vector<std::string> next;
    for (const auto& base : bases) {
      const std::string exact = join_path(base, component);
      if (is_folder_on_disk(exact)) {
        next.push_back(exact);
        continue;
      }
      DIR* dir = ::opendir(base.c_str());
      if (dir == nullptr) continue;
      std::vector<std::string> matches;
      while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (to_lower(lossy_utf8(name)) != lower) continue;
        std::string candidate = join_path(base, name);
        if (is_folder_on_disk(candidate)) matches.push_back(std::move(candidate));
      }
      ::closedir(dir);
      std::sort(matches.begin(), matches.end());
      for (auto& m : matches) next.push_back(std::move(m));
    }
    bases = std::move(next);
    if (bases.empty()) break;
  }
  return bases;
}

// Applies one diff (write lock held), giving the change count with every
// removal counted by the entries it took away (a folder with everything below
// it), as the removal pass counts them; `placed` gets the id each new entry
// stands for.
std::uint64_t apply_relisted(IndexStore& s, FolderDiff diff, std::vector<EntryId>& placed) {
  // Built under this same lock: every removed id is live and named once, so
  // apply_folder_diffs counts each of them once.
  const std::uint64_t removed_ids = diff.removed.size();
  const std::uint64_t removed_before = s.removed_count();
  std::vector<FolderDiff> batch(1);
  batch[0] = std::move(diff);
  std::vector<std::vector<EntryId>> all;
  const std::uint64_t count = apply_folder_diffs(s, std::move(batch), all);
  placed = std::move(all[0]);
  return count - removed_ids + (s.removed_count() - removed_before);
}

// The entry the listing of `item` merges into, created when missing (write
// lock held). Every created folder counts as a change. Nothing when the entry
// or its anchor has been removed meanwhile.
std::optional<EntryId> merge_target(IndexStore& s, const RescanItem& item, std::uint64_t& changes) {
  if (item.folder) {
    if (!s.record(*item.folder).live()) return std::nullopt;
    return *item.folder;
  }
  if (item.anchor) {
    const EntryId anchor = *item.anchor;
    if (!s.record(anchor).live()) return std::nullopt;
    const auto anchor_parts = path_component_texts(entry_path(s, anchor));
    // Names in the index are UTF-8; a folder reached by its bytes on disk is
    // named with U+FFFD in their place, as the scan names it.
    const auto parts = path_component_texts(lossy_utf8(item.path));
    if (parts.size() <= anchor_parts.size()) return anchor;
    // Every missing folder comes in, the last one too, as pending folders of
    // one diff: its apply reuses a folder that exists by now (another item
    // created it) rather than doubling it.
    FolderDiff chain;
    for (size_t i = anchor_parts.size(); i < parts.size(); ++i) {
      const ParentRef parent =
          chain.new_entries.empty() ? ParentRef::existing(anchor) : ParentRef::pending(chain.new_entries.size() - 1);
      chain.new_entries.push_back(PendingEntry{parts[i], 0, kMissingTime, /*is_folder=*/1, parent, 0});
    }
    std::vector<EntryId> placed;
    changes += apply_relisted(s, std::move(chain), placed);
    return placed.back();  // its anchor is live, so nothing of the chain was skipped
  }
  // A source root is no listing's child: it comes back as a root entry of its own.
  std::string_view name = trim_trailing_slashes(item.path);
  if (name.empty()) name = "/";
  ++changes;
  return s.insert_entry_next(name, kNoEntry, /*is_folder=*/true, 0, kMissingTime);
}

// Whether end_scan or the memory limit ends the run before a folder's listing
// goes in (write lock held); writes the outcome text when it does.
bool merge_cut_short(const RelistRun& run, const IndexStore& s) {
  const bool ended = run.job.end_scan.load();
  const std::uint64_t limit = run.job.memory_limit.load();
  if (!ended && (limit == 0 || s.index_memory_estimate() < limit)) return false;
  if (!ended) run.job.memory_limit_reached.store(true);
  exclusion_outcome_message(run.job, s.live_count());
  return true;
}

// A folder of a listing to list next: one the index has (`id`), or one the
// listing brings in (kNoEntry; `position` in the diff's new entries).
struct Descent {
  EntryId id = kNoEntry;
  std::size_t position = 0;
  std::string path;  // bytes on disk
};

// The listing of `path` compared with the children of its entry F, as one
// diff (lock held): rows matched one to one, as the scan matches them
// (listing_match.h), after the rules and the program's own folders left rows
// out. New folders come in with the missing time, which marks them pending;
// they, and known folders still pending, are the `descents`, in listing order.
FolderDiff relist_diff(const RelistRun& run, const IndexStore& s, EntryId folder, const std::string& path,
                       const std::vector<ListedChild>& children, std::vector<Descent>& descents) {
  FolderDiff diff;
  diff.compared_until = s.entry_total();
  ListingMatch existing(s, folder);
  for (const ListedChild& c : children) {
    // The rules see UTF-8; a walk reaches the child by its bytes on disk.
    const std::string child_path = join_path(lossy_utf8(path), c.name);
    if (c.is_folder ? is_folder_excluded(run.rules, c.name, child_path)
                    : is_file_excluded(run.rules, c.name, child_path))
      continue;
    // Left untaken, so an entry of it goes with the leftovers.
    if (c.is_folder && !run.own.empty() && is_own_data_folder(child_path, run.own)) continue;
    const RowMatch found = existing.match(c.name, c.is_folder != 0, c.size, c.mtime);
    switch (found.standing) {
      case RowStanding::replaced:
        diff.removed.push_back(found.old);
        [[fallthrough]];
      case RowStanding::added:
        if (c.descend) descents.push_back({kNoEntry, diff.new_entries.size(), join_path(path, on_disk_name(c))});
        diff.new_entries.push_back(PendingEntry{c.name, c.size, c.descend ? kMissingTime : c.mtime, c.is_folder,
                                                ParentRef::existing(folder), 0});
        break;
      case RowStanding::unchanged:
      case RowStanding::changed:
        if (c.descend && s.record(found.old).mtime == kMissingTime) {
          descents.push_back({found.old, 0, join_path(path, on_disk_name(c))});
        } else if (found.standing == RowStanding::changed) {
          diff.updates.push_back({found.old, c.size, c.mtime});
        }
        break;
    }
  }
  existing.append_leftovers(diff.removed);
  return diff;
}

// Merges one folder's listing into its entry F (write lock held) and puts the
// folders to list next on the stack. Gives false when end_scan or the memory
// limit cut the run short first: F then keeps the missing time that marks it
// incomplete.
bool merge_listing(const RelistRun& run, IndexStore& s, EntryId folder, const std::string& path,
                   const std::vector<ListedChild>& children, std::int64_t folder_time, const FolderChain& chain,
                   std::vector<PendingItem>& stack, std::uint64_t& changes) {
  s.set_entry_mtime(folder, kMissingTime);
  if (merge_cut_short(run, s)) return false;
  std::vector<Descent> descents;
  FolderDiff diff = relist_diff(run, s, folder, path, children, descents);
  std::vector<EntryId> placed;
  changes += apply_relisted(s, std::move(diff), placed);
  s.set_entry_mtime(folder, folder_time);
  run.job.done.fetch_add(1);
  for (Descent& d : descents) {
    const EntryId id = d.id != kNoEntry ? d.id : placed[d.position];
    if (id != kNoEntry) stack.push_back(PendingItem{RescanItem{std::move(d.path), id, std::nullopt, false}, chain});
  }
  return true;
}

// Lists one item and, depth first, every folder its listing brings in that
// needs listing too.
RelistOutcome relist_rescan_item(const RelistRun& run, RescanItem first) {
  RelistOutcome out;
  if (!wait_unless_stopped(run)) {
    out.run_ended = true;
    return out;
  }
  std::vector<PendingItem> stack;
  stack.push_back(PendingItem{std::move(first), nullptr});
  while (!stack.empty()) {
    PendingItem pending = std::move(stack.back());
    stack.pop_back();
    RescanItem& item = pending.item;
    if (!wait_unless_stopped(run)) {
      out.run_ended = true;
      return out;
    }
    if (item.folder) {
      auto r = run.index->read();
      if (!r->record(*item.folder).live()) continue;
    }
    if (excluded_folder(run.rules, item.path)) continue;

    if (item.anchor) {
      std::string anchor_path;
      {
        auto r = run.index->read();
        if (!r->record(*item.anchor).live()) continue;
        anchor_path = entry_path(*r, *item.anchor);
      }
      auto real = item.any_case ? real_paths_below(anchor_path, item.path)
                                : std::vector<std::string>{item.path};
      if (!item.any_case && !is_folder_on_disk(item.path)) real.clear();
      // Nothing on disk under that name: the rule kept nothing out.
      if (real.empty()) continue;
      for (size_t i = real.size(); i-- > 1;) {
        stack.push_back(PendingItem{RescanItem{real[i], std::nullopt, item.anchor, false}, nullptr});
      }
      if (real[0] != item.path) {
        item.path = std::move(real[0]);
        if (excluded_folder(run.rules, item.path)) continue;
      }
      item.any_case = false;
      if (hidden_below(run.rules, anchor_path, item.path)) continue;
    }

    if (!run.own.empty() && is_own_data_folder(item.path, run.own)) continue;

    // The folder's time is read before its listing, as the scan reads it; a
    // folder the walk is already inside (a tree mounted into itself) is not
    // listed again.
    struct stat st {};
    std::int64_t folder_time = kMissingTime;
    FolderChain chain;
    if (stat_at_any_length(item.path, st, /*follow=*/true) == 0) {
      const FolderChain above = pending.ancestors ? pending.ancestors : run.ancestry.of(item.path);
      if (chain_holds(above, folder_key(st))) continue;
      folder_time = whole_seconds(st.st_mtim);
      chain = extend_chain(above, folder_key(st));
    }

    publish_current_folder(run.job, item.path);
    run.job.count.fetch_add(1);
    auto listing = run.list(item.path);
    if (!listing) {
      if (listing.error().is_cancelled()) {
        // The listing saw stop; the run ends with its outcome text.
        exclusion_outcome_message(run.job, live_count(run.index));
        out.run_ended = true;
        return out;
      }
      // A folder whose name is not UTF-8 is known to the index only by its
      // name with U+FFFD in place of the bad bytes, which names nothing on
      // disk; it is listed again when its parent is, not on its own.
      if (listing.error().kind() == IoErrorKind::not_found && holds_replacement_char(item.path))
        continue;
      // A folder closed to us keeps what the index knew of it, as in a scan;
      // one that was missing from the index gets its entry without children.
      if (listing.error().kind() == IoErrorKind::permission_denied) {
        if (!item.folder) {
          auto w = run.index->write();
          (void)merge_target(*w, item, out.changes);
        }
        continue;
      }
      run.job.problem_count.fetch_add(1);
      run.job.save_error.set(listing.error().message());
      continue;
    }
    if (!wait_unless_stopped(run)) {
      out.run_ended = true;
      return out;
    }

    auto w = run.index->write();
    auto folder = merge_target(*w, item, out.changes);
    if (!folder) continue;
    if (!merge_listing(run, *w, *folder, item.path, *listing, folder_time, chain, stack, out.changes)) return out;
  }
  return out;
}

}  // namespace

std::uint64_t relist_rescan_items(const SharedIndex& index, IndexProgress& job, const ExclusionMatcher& new_rules,
                                  std::vector<RescanItem> items, const FolderLister& lister,
                                  std::span<const std::string> own_data_folders) {
  const std::vector<std::string> own = own_folders_to_skip(own_data_folders);
  DiskAncestry ancestry;
  RelistRun run{index, job, new_rules, lister, own, ancestry};
  std::uint64_t changes = 0;
  for (auto& item : items) {
    const RelistOutcome outcome = relist_rescan_item(run, std::move(item));
    changes += outcome.changes;
    if (outcome.run_ended || job.memory_limit_reached.load()) break;
  }
  return changes;
}

}  // namespace nv
