#pragma once
// WatchTable: which folder each inotify watch stands for. inotify reports a
// watch descriptor and a name, never a path, and a watch follows its folder
// through renames; so the table keeps, per watch, its parent watch and the
// folder's own name (a root keeps its whole path), and builds a path by
// walking up. A folder renamed or moved inside the watched trees is one
// relink, whatever lies below it, instead of a rewrite of every path under it.
//
// Invariants:
//  1. Every watch in the table is a root (parent kNoWatch, name = its path)
//     or a child of a watch in the table (name = one path component).
//  2. Children are linked through first_child / next_sibling / prev_sibling,
//     so unlinking is O(1) and a relink never copies a subtree.
//  3. A watch is in the table at most once; remove_subtree takes a watch and
//     everything below it out together, so no child outlives its parent.
//
// Not thread-safe: the inotify watcher keeps it behind its own mutex.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nv {

inline constexpr int kNoWatch = -1;

class WatchTable {
 public:
  // REQUIRES: `wd` not in the table.
  void add_root(int wd, std::string path);
  // REQUIRES: `wd` not in the table, `parent` in it.
  void add_child(int wd, int parent, std::string name);

  bool contains(int wd) const { return nodes_.contains(wd); }
  std::size_t size() const { return nodes_.size(); }

  // The folder's path (bytes); none for a watch not in the table.
  std::optional<std::string> path_of(int wd) const;
  // The path of `name` inside the watch's folder (the folder's path when
  // `name` is empty); none for a watch not in the table.
  std::optional<std::string> path_in(int wd, std::string_view name) const;

  // The child watch of `parent` whose name is exactly `name`; none when the
  // folder has no watched child of that name.
  std::optional<int> child_named(int parent, std::string_view name) const;

  // The folder `wd` now is `name` inside `new_parent`: a rename or a move
  // between watched folders. REQUIRES: both in the table, `new_parent` not
  // `wd` nor below it (a folder cannot be moved into itself).
  void relink(int wd, int new_parent, std::string name);

  // Takes `wd` and every watch below it out of the table; gives them, `wd`
  // first. Nothing for a watch not in the table.
  std::vector<int> remove_subtree(int wd);

  // The roots, in no particular order.
  std::vector<int> roots() const;

 private:
  struct Node {
    int parent = kNoWatch;
    int first_child = kNoWatch;
    int next_sibling = kNoWatch;
    int prev_sibling = kNoWatch;
    std::string name;
  };

  void link(int wd, Node& node, int parent);
  void unlink(Node& node);

  std::unordered_map<int, Node> nodes_;
};

}  // namespace nv
