/*
 * Keeps a forest of nodes keyed by watch descriptor and turns a descriptor into a path by climbing
 * parent links. Nodes refer to each other by descriptor, so structural changes go through link and
 * unlink, which keep the siblings and the parent's first_child in step. A parent has to be added
 * before its children.
 */
#include "core/live/watch_table.h"

#include <cassert>
#include <utility>

#include "core/base/paths.h"

namespace nv {

void WatchTable::add_root(int wd, std::string path) {
  assert(!nodes_.contains(wd));
  Node& n = nodes_[wd];
  n.name = std::move(path);
}

void WatchTable::add_child(int wd, int parent, std::string name) {
  assert(!nodes_.contains(wd) && nodes_.contains(parent));
  Node& n = nodes_[wd];
  n.name = std::move(name);
  link(wd, n, parent);
}

// Puts the node at the front of the parent's list. Its old sibling links are overwritten, so it
// must already be detached.
void WatchTable::link(int wd, Node& node, int parent) {
  Node& p = nodes_.at(parent);
  node.parent = parent;
  node.prev_sibling = kNoWatch;
  node.next_sibling = p.first_child;
  if (p.first_child != kNoWatch) nodes_.at(p.first_child).prev_sibling = wd;
  p.first_child = wd;
}

// Leaves first_child alone, so the node's subtree stays attached to it through a relink.
void WatchTable::unlink(Node& node) {
  if (node.parent == kNoWatch) return;
  if (node.prev_sibling != kNoWatch) {
    nodes_.at(node.prev_sibling).next_sibling = node.next_sibling;
  } else {
    nodes_.at(node.parent).first_child = node.next_sibling;
  }
  if (node.next_sibling != kNoWatch) nodes_.at(node.next_sibling).prev_sibling = node.prev_sibling;
  node.parent = node.prev_sibling = node.next_sibling = kNoWatch;
}

std::optional<std::string> WatchTable::path_of(int wd) const {
  auto it = nodes_.find(wd);
  if (it == nodes_.end()) return std::nullopt;
  // Names from the folder up to its root, then joined from the root down.
  std::vector<const std::string*> names;
  const Node* n = &it->second;
  while (true) {
    names.push_back(&n->name);
    if (n->parent == kNoWatch) break;
    n = &nodes_.at(n->parent);
  }
  std::string path = *names.back();
  // The last name is the root's path and already in place: names "b", "a", "/r" give "/r", then
  // "/r/a", then "/r/a/b".
  for (auto i = names.size() - 1; i-- > 0;) append_path(path, *names[i]);
  return path;
}

std::optional<std::string> WatchTable::path_in(int wd, std::string_view name) const {
  std::optional<std::string> path = path_of(wd);
  if (path && !name.empty()) append_path(*path, name);
  return path;
}

std::optional<int> WatchTable::child_named(int parent, std::string_view name) const {
  auto it = nodes_.find(parent);
  if (it == nodes_.end()) return std::nullopt;
  for (int c = it->second.first_child; c != kNoWatch;) {
    const Node& child = nodes_.at(c);
    if (child.name == name) return c;
    c = child.next_sibling;
  }
  return std::nullopt;
}

void WatchTable::relink(int wd, int new_parent, std::string name) {
  Node& n = nodes_.at(wd);
  unlink(n);
  n.name = std::move(name);
  link(wd, n, new_parent);
}

std::vector<int> WatchTable::remove_subtree(int wd) {
  std::vector<int> out;
  auto it = nodes_.find(wd);
  if (it == nodes_.end()) return out;
  // Detach before erasing, or the parent or a sibling would keep the descriptor of an erased node.
  unlink(it->second);
  // The result doubles as the work queue: children appended during the walk are visited in turn.
  out.push_back(wd);
  // Breadth-first over the links before any node goes.
  for (std::size_t i = 0; i < out.size(); ++i)
    for (int c = nodes_.at(out[i]).first_child; c != kNoWatch; c = nodes_.at(c).next_sibling) out.push_back(c);
  for (int w : out) nodes_.erase(w);
  return out;
}

std::vector<int> WatchTable::roots() const {
  std::vector<int> out;
  for (const auto& [wd, n] : nodes_)
    if (n.parent == kNoWatch) out.push_back(wd);
  return out;
}

}  // namespace nv
