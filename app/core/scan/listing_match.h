#pragma once
// ListingMatch: how each row of a fresh listing of one folder stands to the
// folder's indexed children. Every re-listing decides it here (the scan, the
// relisting of exclusion changes, the change applier and the change check,
// the server merge), so they agree on which entry keeps its id, which is
// replaced, which gets new metadata and which goes:
//
//  - added: no indexed child is left for the row: it comes in anew;
//  - replaced(old): the row took `old` but is not the same thing (another
//    kind: a file that became a folder or back; or, when asked, another
//    exact name: a case-only rename under Options::Key::lower); the old entry
//    goes with everything below it and the row comes in with a new id;
//  - changed(old): the same entry with new metadata: a file whose size or
//    time differs, or (Options::folder_times) a folder whose time differs;
//  - unchanged(old): the same entry as the index has it.
// Children that no row took are the leftovers: gone from the folder.
//
// Rows take children one to one through ChildMatcher (child_match.h), so
// several children sharing a key (names that differ only in letter case under
// the lower-cased key, or names that became one text once their bytes that
// are not UTF-8 were replaced) each go to their own row, and re-listing an
// unchanged folder changes nothing.
//
// Only the decision lives here; each caller applies it its own way: the scan
// in streaming batches under its write locks, all others as FolderDiffs
// (folder_diff.h says why).
//
// Threads: as ChildMatcher: built and used under the SharedIndex lock of
// `store` (read or write); one writer may keep it across several of its write
// locks. Children removed since it was built are passed over.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/index/entry_record.h"
#include "core/index/index_store.h"
#include "core/scan/child_match.h"

namespace nv {

// Where the callers differ.
struct ListingMatchOptions {
  // The key a row finds its child by: the exact name bytes (the scan, the
  // exclusion relisting, servers), or the lower-cased name (the change
  // applier, so a case-only rename finds the entry it renamed).
  ChildMatcher::Key key = ChildMatcher::Key::exact;
  // Whether a child whose exact name bytes differ from the row's is replaced
  // rather than kept (meaningful with Key::lower: the index must show the
  // name as it is on disk now).
  bool exact_name_replaces = false;
  // Whether a folder's own time counts: a folder whose time differs is
  // `changed`. Local listings leave folder times to the walk that lists the
  // folder itself; a server listing carries them in its rows.
  bool folder_times = false;
};

enum class RowStanding : std::uint8_t { added, replaced, unchanged, changed };

struct RowMatch {
  RowStanding standing = RowStanding::added;
  EntryId old = kNoEntry;  // the child the row took (all but `added`)

  bool operator==(const RowMatch&) const = default;
};

class ListingMatch {
 public:
  ListingMatch(const IndexStore& store, EntryId folder, ListingMatchOptions options = {});

  // Where a row of that name, kind, size and time stands; the child it took
  // is no longer offered to later rows. `size` is ignored for folders.
  // Inline: the scan asks once per row on its serial merge path.
  RowMatch match(std::string_view name, bool is_folder, std::uint64_t size, std::int64_t mtime) {
    const EntryId old = children_.take(name, is_folder);
    if (old == kNoEntry) return {RowStanding::added, kNoEntry};
    const EntryRecord& r = store_.record(old);
    if (r.folder() != is_folder || (options_.exact_name_replaces && store_.name(old) != name))
      return {RowStanding::replaced, old};
    const bool differs = is_folder ? options_.folder_times && r.mtime != mtime : r.size != size || r.mtime != mtime;
    return {differs ? RowStanding::changed : RowStanding::unchanged, old};
  }

  // Appends every live child no row took.
  void append_leftovers(std::vector<EntryId>& out) const { children_.append_leftovers(out); }

 private:
  const IndexStore& store_;
  ListingMatchOptions options_;
  ChildMatcher children_;
};

}  // namespace nv
