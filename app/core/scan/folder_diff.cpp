#include "core/scan/folder_diff.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/base/unicode.h"

namespace nv {
namespace {

// Live children of existing parents by (kind, name), as they stood before the
// diff being applied (ids below `first_new`) and that its producer did not
// compare with (ids from `compared_until`), built only for parents that
// receive an insert. Views borrow the pools, whose bytes never move.
class SiblingNames {
 public:
  SiblingNames(std::uint64_t compared_until, std::uint64_t first_new)
      : compared_until_(compared_until), first_new_(first_new) {}

  // The live sibling of that name and kind under `parent`, or kNoEntry.
  EntryId find(const IndexStore& s, EntryId parent, std::string_view name, bool is_folder) {
    auto [it, fresh] = by_parent_.try_emplace(parent);
    if (fresh) {
      for (EntryId c = s.first_child(parent); c != kNoEntry; c = s.next_sibling(c)) {
        const EntryRecord& r = s.record(c);
        if (r.live() && c >= compared_until_ && c < first_new_) it->second.emplace(Key{s.name(c), r.folder()}, c);
      }
    }
    if (it->second.empty()) return kNoEntry;
    // Stored names are cut at kMaxNameBytes; compare what would be stored.
    const std::string_view stored = name.substr(0, utf8_floor(name, kMaxNameBytes));
    auto found = it->second.find(Key{stored, is_folder});
    return found == it->second.end() ? kNoEntry : found->second;
  }

 private:
  struct Key {
    std::string_view name;
    bool folder;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const { return std::hash<std::string_view>()(k.name) ^ k.folder; }
  };
  std::uint64_t compared_until_;
  std::uint64_t first_new_;
  std::unordered_map<EntryId, std::unordered_map<Key, EntryId, KeyHash>> by_parent_;
};

std::uint64_t remove_all(IndexStore& s, std::vector<FolderDiff>& diffs) {
  std::vector<EntryId> doomed;
  for (FolderDiff& d : diffs)
    for (EntryId id : d.removed)
      if (id < s.entry_total() && s.record(id).live()) doomed.push_back(id);
  std::sort(doomed.begin(), doomed.end());
  doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
  if (!doomed.empty()) s.remove_entries(doomed);
  return doomed.size();
}

EntryId insert_pending(IndexStore& s, const PendingEntry& e, EntryId parent) {
  const auto id = static_cast<EntryId>(s.entry_total());
  const bool folder = e.is_folder != 0;
  if (!s.insert_entry(id, e.name, parent, folder, e.size, e.mtime, /*ascii_fast_path=*/true))
    s.insert_entry(id, std::string_view(), parent, folder, e.size, e.mtime, /*ascii_fast_path=*/true);
  if (folder && e.in_archive) s.count_as_archive_folder();
  return id;
}

std::uint64_t apply_one(IndexStore& s, FolderDiff& d, std::vector<EntryId>& placed) {
  std::uint64_t count = 0;
  for (const SizeTimeUpdate& u : d.updates) {
    if (u.id >= s.entry_total() || !s.record(u.id).live()) continue;
    s.set_entry_metadata(u.id, u.size, u.mtime);
    ++count;
  }
  // Entries at or past this mark were inserted by this diff: their siblings
  // of the same name are real entries of the same listing, not duplicates.
  const std::uint64_t first_new = s.entry_total();
  SiblingNames siblings(d.compared_until, first_new);
  placed.assign(d.new_entries.size(), kNoEntry);
  for (std::size_t i = 0; i < d.new_entries.size(); ++i) {
    const PendingEntry& e = d.new_entries[i];
    EntryId parent = kNoEntry;
    if (e.parent.is_pending()) {
      if (e.parent.value < i) parent = placed[e.parent.value];
    } else if (e.parent.value < s.entry_total()) {
      parent = e.parent.value;
    }
    if (parent == kNoEntry || !s.record(parent).live()) continue;
    if (parent < first_new) {
      const EntryId twin = siblings.find(s, parent, e.name, e.is_folder != 0);
      if (twin != kNoEntry) {
        placed[i] = twin;
        continue;
      }
    }
    placed[i] = insert_pending(s, e, parent);
    ++count;
  }
  return count;
}

}  // namespace

std::uint64_t apply_folder_diffs(IndexStore& store, std::vector<FolderDiff> diffs,
                                 std::vector<std::vector<EntryId>>& placed) {
  placed.assign(diffs.size(), {});
  std::uint64_t count = remove_all(store, diffs);
  for (std::size_t i = 0; i < diffs.size(); ++i) count += apply_one(store, diffs[i], placed[i]);
  return count;
}

std::uint64_t apply_folder_diffs(IndexStore& store, std::vector<FolderDiff> diffs) {
  std::vector<std::vector<EntryId>> placed;
  return apply_folder_diffs(store, std::move(diffs), placed);
}

}  // namespace nv
