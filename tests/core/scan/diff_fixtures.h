#pragma once
// Small in-memory indexes for the folder-difference tests: a tree built from
// path texts, and the live entries read back as comparable texts.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/index/entry_names.h"
#include "core/index/index_store.h"
#include "core/scan/folder_diff.h"

namespace nv::testing {

// An index built from "path" (a file) and "path/" (a folder) texts below one
// root; every folder on the way is made once. Files get size 1 and time 100,
// folders time 200, unless `times` names them.
class DiffIndex {
 public:
  explicit DiffIndex(const std::string& root = "/r", PoolLimits limits = {}) : store(limits) {
    root_id = store.insert_entry_next(root, kNoEntry, true, 0, 200);
    ids[root] = root_id;
  }

  EntryId add(const std::string& path, std::uint64_t size = 1, std::int64_t mtime = 100) {
    const bool folder = path.ends_with('/');
    const std::string p = folder ? path.substr(0, path.size() - 1) : path;
    const std::size_t slash = p.rfind('/');
    const std::string parent_path = p.substr(0, slash);
    const EntryId parent = ids.count(parent_path) ? ids[parent_path] : add(parent_path + "/", 0, 200);
    const EntryId id = store.insert_entry_next(p.substr(slash + 1), parent, folder, folder ? 0 : size, mtime);
    ids[p] = id;
    return id;
  }

  // "path" for a live file, "path/" for a live folder, sorted.
  std::multiset<std::string> live() const {
    std::multiset<std::string> out;
    for (EntryId id = 0; id < store.entry_total(); ++id) {
      const EntryRecord& r = store.record(id);
      if (r.live()) out.insert(entry_path(store, id) + (r.folder() ? "/" : ""));
    }
    return out;
  }

  IndexStore store;
  EntryId root_id;
  std::map<std::string, EntryId> ids;
};

inline PendingEntry file_entry(std::string name, ParentRef parent, std::uint64_t size = 1, std::int64_t mtime = 100) {
  return PendingEntry{std::move(name), size, mtime, 0, parent, 0};
}
inline PendingEntry folder_entry(std::string name, ParentRef parent, std::int64_t mtime = 200) {
  return PendingEntry{std::move(name), 0, mtime, 1, parent, 0};
}

}  // namespace nv::testing
