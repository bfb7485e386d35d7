#pragma once
// merge_server_listing: a finished listing of one server, compared with what
// the index holds below the server's root entry, as one FolderDiff
// (folder_diff.h) for apply_folder_diffs.
//
// Rules, folder by folder from the root down:
//  - a folder whose own listing did not succeed (`listed` 0, or root_listed
//    false for the root) keeps all its indexed children: a failed or
//    unreached listing never removes anything;
//  - children are matched by their exact name bytes, one row to one indexed
//    child (a row prefers a child of its own kind), with folder times
//    counted (listing_match.h);
//  - a match of another kind (a file that became a folder, or back) removes
//    the old entry with everything below it and adds the row anew, with a new
//    id;
//  - files whose size or time changed, and folders whose time changed, get an
//    update; matched folders are compared further down;
//  - rows without a match are added with the whole subtree the listing has
//    below them;
//  - indexed children that no row took are removed.
//
// Threads: reads the store; call it under the write lock that the following
// apply_folder_diffs also needs, so nothing changes in between.

#include <cstdint>
#include <span>
#include <string>

#include "core/index/entry_record.h"
#include "core/index/index_store.h"
#include "core/scan/folder_diff.h"

namespace nv {

// One row of a finished server listing.
struct ListedServerItem {
  std::string name;                   // the item's own name
  std::uint64_t size = 0;
  std::int64_t mtime = kMissingTime;  // Unix seconds
  std::uint8_t is_dir = 0;
  // A folder, not a link, fewer than 4096 "/" in its server path: the rows
  // whose folders were queued for listing.
  std::uint8_t enterable = 0;
  // Index of the row of the folder it was listed in; -1: a child of the
  // server folder. A parent row stands before its children; a row naming
  // anything else is ignored.
  std::int64_t parent = -1;
  std::uint8_t listed = 0;            // this folder's own listing succeeded

  bool operator==(const ListedServerItem&) const = default;
};

// The diff that brings the subtree of `root_id` in line with `rows`. An empty
// diff when root_id is not a live entry.
// REQUIRES: the SharedIndex write lock (or read lock) of `store`.
FolderDiff merge_server_listing(const IndexStore& store, EntryId root_id, std::span<const ListedServerItem> rows,
                                bool root_listed);

}  // namespace nv
