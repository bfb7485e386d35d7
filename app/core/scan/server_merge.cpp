/*
 * Compares a server listing with the index and collects the differences without changing the
 * store. The flat rows are first bucketed by parent, then an explicit stack walks matched folders
 * from the root down, so deep trees need no recursion. Rows that match nothing leave that walk and
 * go in with their whole subtree at once.
 */
#include "core/scan/server_merge.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/scan/listing_match.h"

namespace nv {
namespace {

// Pairs a bucket of listed rows with the indexed folder it is compared against; listed says
// whether that bucket can be trusted to be complete.
struct Frame {
  std::size_t list;  // 0: the top list; k + 1: the children of row k
  EntryId folder;
  bool listed;
};

// Appends the row and, depth first, every row below it as new entries.
void add_subtree(std::span<const ListedServerItem> rows, const std::vector<std::vector<std::size_t>>& children,
                 std::size_t first, EntryId folder, FolderDiff& diff) {
  struct Item {
    std::size_t row;
    ParentRef parent;
  };
  std::vector<Item> stack{{first, ParentRef::existing(folder)}};
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    const ListedServerItem& r = rows[item.row];
    // The row's index in new_entries is how its children name a parent that has no id yet: a
    // folder stored at position 5 gives its rows ParentRef::pending(5). A parent is popped before
    // its children are pushed, so it is stored ahead of them.
    const std::size_t position = diff.new_entries.size();
    diff.new_entries.push_back(PendingEntry{r.name, r.size, r.mtime, r.is_dir, item.parent, 0});
    const auto& below = children[item.row + 1];
    // Reversed onto the stack, so the rows come out in listing order.
    for (auto it = below.rbegin(); it != below.rend(); ++it) stack.push_back({*it, ParentRef::pending(position)});
  }
}

}  // namespace

FolderDiff merge_server_listing(const IndexStore& s, EntryId root_id, std::span<const ListedServerItem> rows,
                                bool root_listed) {
  FolderDiff diff;
  if (root_id >= s.entry_total() || !s.record(root_id).live()) return diff;
  diff.compared_until = s.entry_total();

  // children[0]: rows listed in the server folder; children[k + 1]: rows
  // listed in the folder of row k.
  std::vector<std::vector<std::size_t>> children(rows.size() + 1);
  // A row lands in at most one bucket, so what is reachable from bucket 0 is a tree and both walks
  // end; rows whose parents form a cycle are never reached.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::int64_t p = rows[i].parent;
    if (p == -1) {
      children[0].push_back(i);
    } else if (p >= 0 && static_cast<std::uint64_t>(p) < rows.size()) {
      children[static_cast<std::size_t>(p) + 1].push_back(i);
    }
  }

  std::vector<Frame> frames{{0, root_id, root_listed}};
  while (!frames.empty()) {
    const Frame f = frames.back();
    frames.pop_back();
    // Leaving before the match object exists also skips append_leftovers, which would otherwise
    // report the folder's indexed children as removed.
    if (!f.listed) continue;
    ListingMatch indexed(s, f.folder, {.folder_times = true});
    for (std::size_t row : children[f.list]) {
      const ListedServerItem& r = rows[row];
      const bool is_dir = r.is_dir != 0;
      const RowMatch found = indexed.match(r.name, is_dir, r.size, r.mtime);
      switch (found.standing) {
        case RowStanding::replaced:
          diff.removed.push_back(found.old);
          [[fallthrough]];
        case RowStanding::added:
          add_subtree(rows, children, row, f.folder, diff);
          // Continues the row loop, not the switch: add_subtree has already taken the rows below,
          // so no frame may be pushed for them.
          continue;
        case RowStanding::changed:
          diff.updates.push_back({found.old, is_dir ? 0 : r.size, r.mtime});
          break;
        case RowStanding::unchanged:
          break;
      }
      // Only changed and unchanged rows get here, so found.old is an indexed folder that stays.
      if (is_dir) frames.push_back({row + 1, found.old, r.listed != 0});
    }
    indexed.append_leftovers(diff.removed);
  }
  return diff;
}

}  // namespace nv
