#pragma once
// FolderDiff and apply_folder_diffs: the one way a listing reaches the loaded
// index. Whatever re-reads part of the world (the change applier and the
// change check over local folders, the relisting of exclusion changes, the
// listing of compressed files, the listing of servers) describes what it found
// as FolderDiffs, and apply_folder_diffs changes the IndexStore in one step.
//
// Contract for producers:
//  - Build diffs under the SharedIndex read lock, or with no lock at all when
//    nothing of the index is read (diff_folder_listing). Ids named in a diff
//    may have been removed by the time it is applied: removed entries are
//    skipped, never revived, and ids are never reused, so a stale diff is
//    harmless.
//  - Keep only non-empty diffs (an empty one changes nothing).
//  - Hand the whole batch to apply_folder_diffs under ONE write lock, so a
//    search never sees half a batch.
//
// What apply_folder_diffs does, in this order:
//  1. Every id of every `removed` list that is live is gathered into one set
//     (an id named twice, in one diff or in two, counts once) and removed with
//     everything below it in one walk. The change count starts at the size of
//     that set.
//  2. Then diff by diff: each update of a live entry overwrites its size and
//     time (+1); an update of an entry removed (also by step 1) is skipped.
//     Then the new entries, in list order, are appended at the end of the
//     entry table (+1 each). An entry whose parent was removed, or whose
//     pending parent was itself skipped, is skipped with its whole subtree.
//     An entry whose name does not fit into the name pools is inserted with
//     the empty name instead, so the tree stays whole. A folder marked
//     in_archive counts as a folder inside a compressed file.
//  3. An entry is never inserted next to a live sibling of the same name and
//     kind that was there before this diff was applied (put there by an
//     earlier batch, or by an earlier diff of this batch) and that the
//     producer did not compare its listing with (an id at or past the diff's
//     `compared_until`): that sibling is reused, and the entry's own subtree
//     merges into it under the same rule. So two producers that found the
//     same new file, or one folder listed twice, never add it twice. A
//     sibling the producer compared with was matched to another row (names
//     on disk that became one text once their bytes that are not UTF-8 were
//     replaced), so the entry stands for a real entry of its own and is
//     inserted; so are entries of one diff that share a name.
//
// Every producer compares a listing with the indexed children the same way
// (listing_match.h). One of them applies that decision itself instead of
// through apply_folder_diffs: the scan (scan_folder.h). It merges millions of
// rows that many threads listed through one serial merger, 4,096 rows per
// write lock, a large folder across several locks; a PendingEntry per row
// would cost one name allocation (and its free on another thread) per entry
// on that serial path, where the scan keeps a listing's names packed in one
// text, and a diff applied in one step would hold the lock for a whole large
// folder. Everything else re-lists a few folders, a server or a compressed
// file, where one diff per folder costs nothing that shows.
//
// Threads: no locks are taken here. FolderDiff is a plain value owned by the
// thread that builds it until it is handed over (moved) to the applier.

#include <cstdint>
#include <string>
#include <vector>

#include "core/index/entry_record.h"
#include "core/index/index_store.h"

namespace nv {

// Where a new entry goes: below an entry already in the index, or below an
// earlier PendingEntry of the same new_entries list (its position there).
struct ParentRef {
  enum class Kind : std::uint8_t { existing = 0, pending = 1 };
  Kind kind = Kind::existing;
  std::uint32_t value = kNoEntry;  // an EntryId, or a position in new_entries

  static ParentRef existing(EntryId id) { return {Kind::existing, id}; }
  static ParentRef pending(std::size_t position) { return {Kind::pending, static_cast<std::uint32_t>(position)}; }
  bool is_pending() const { return kind == Kind::pending; }
  bool operator==(const ParentRef&) const = default;
};

// One entry to insert.
struct PendingEntry {
  std::string name;                   // one path component, UTF-8
  std::uint64_t size = 0;             // 0 for folders
  std::int64_t mtime = kMissingTime;  // Unix seconds
  std::uint8_t is_folder = 0;
  ParentRef parent;
  std::uint8_t in_archive = 0;        // a member of a compressed file (its folders too)

  bool operator==(const PendingEntry&) const = default;
};

// An existing entry whose size or time changed (folders: size 0).
struct SizeTimeUpdate {
  EntryId id = kNoEntry;
  std::uint64_t size = 0;
  std::int64_t mtime = kMissingTime;

  bool operator==(const SizeTimeUpdate&) const = default;
};

// The changes found for one folder, server or compressed file.
struct FolderDiff {
  // In creation order: an entry whose parent is pending stands after it.
  std::vector<PendingEntry> new_entries;
  std::vector<SizeTimeUpdate> updates;
  // Existing entries to remove with everything below them.
  std::vector<EntryId> removed;
  // The entry total when the producer compared its listing with the indexed
  // children (listing_match.h): the children it saw have lower ids, and a new
  // entry is a row none of them was left for. 0: it compared nothing (the
  // members of a compressed file, a chain of folders to create).
  std::uint64_t compared_until = 0;

  bool empty() const { return new_entries.empty() && updates.empty() && removed.empty(); }
  bool operator==(const FolderDiff&) const = default;
};

// Applies the batch as described above; gives the change count (entries
// removed + updates applied + entries inserted). Cannot fail.
// REQUIRES: the SharedIndex write lock of `store`.
std::uint64_t apply_folder_diffs(IndexStore& store, std::vector<FolderDiff> diffs);

// The same, also giving, diff by diff, the id each PendingEntry stands for
// now: the new id, the sibling it merged into (rule 3), or kNoEntry when it
// was skipped. For producers that walk on into what they inserted (a scan
// spawns work for new subfolders).
std::uint64_t apply_folder_diffs(IndexStore& store, std::vector<FolderDiff> diffs,
                                 std::vector<std::vector<EntryId>>& placed);

}  // namespace nv
