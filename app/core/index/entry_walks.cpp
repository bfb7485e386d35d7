/*
 * Gathers, filters and counts entries by walking child lists, id lists and result positions, and
 * answers small yes-or-no questions about single entries and paths. Child walks follow
 * next_sibling() from a first child until kNoEntry, passing through removed entries.
 * push_live_children() serves both as a plain collector and as the step that feeds the subtree
 * count's stack. Tests for being on a server go by the name of the entry's root or, where the
 * entry is itself a root, by its own name.
 */
#include "core/index/entry_walks.h"

#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/index/entry_names.h"
#include "core/index/source_key.h"
#include "core/remote/server_path.h"

namespace nv {

namespace {

std::vector<std::string> filter_paths(const IndexStore& s, std::span<const std::string> paths,
                                      const PathExcludedFn& excluded, bool live_only) {
  // Root keys are computed once up front, so the loop below needs just one source_key() call per
  // wanted path.
  std::vector<std::string> root_keys;
  for (EntryId root : s.roots()) {
    if (live_only && !s.record(root).live()) continue;
    root_keys.push_back(source_key(s.name(root)));
  }
  std::vector<std::string> kept;
  for (const std::string& path : paths) {
    // `excluded` may be an empty function, which excludes nothing; it is tested first because
    // calling an empty std::function throws.
    if (excluded && excluded(path)) continue;
    const std::string key = source_key(path);
    bool known = false;
    for (const std::string& r : root_keys) {
      if (r == key) {
        known = true;
        break;
      }
    }
    // The text is kept as given, not as its key, and a path listed twice in `paths` is kept twice.
    if (!known) kept.push_back(path);
  }
  return kept;
}

}  // namespace

void push_live_children(const IndexStore& s, EntryId first_child, std::vector<EntryId>& stack) {
  for (EntryId c = first_child; c != kNoEntry; c = s.next_sibling(c))
    if (s.record(c).live()) stack.push_back(c);
}

std::vector<EntryId> collect_live_children(const IndexStore& s, EntryId first_child) {
  std::vector<EntryId> out;
  push_live_children(s, first_child, out);
  return out;
}

std::unordered_map<std::string_view, EntryId> map_children_by_name(const IndexStore& s, EntryId first_child) {
  std::unordered_map<std::string_view, EntryId> map;
  // Each later match overwrites the earlier one: for a list of ids 9 then 4, both named "a", the
  // map ends with 4.
  for (EntryId c = first_child; c != kNoEntry; c = s.next_sibling(c))
    if (s.record(c).live()) map.insert_or_assign(s.name(c), c);
  return map;
}

std::unordered_map<std::string_view, EntryId> child_names_for_rules(const IndexStore& s, EntryId first_child) {
  std::unordered_map<std::string_view, EntryId> map;
  // Stripping can make different names alike, such as "x/" and "x"; the one later in the list then
  // takes the key.
  for (EntryId c = first_child; c != kNoEntry; c = s.next_sibling(c))
    if (s.record(c).live()) map.insert_or_assign(strip_trailing_separators(s.name(c), /*backslash_too=*/true), c);
  return map;
}

std::unordered_map<std::string_view, EntryId> map_ids_by_lower_name(const IndexStore& s,
                                                                     std::span<const EntryId> ids) {
  std::unordered_map<std::string_view, EntryId> map;
  map.reserve(ids.size());
  for (EntryId id : ids) map.insert_or_assign(s.lower_name(id), id);
  return map;
}

// Ids are not range-checked here, so each must be below the entry total, unlike in
// selected_live_ids().
void add_live_ids_to_set(const IndexStore& s, std::span<const EntryId> ids, std::unordered_set<EntryId>& set) {
  for (EntryId id : ids)
    if (s.record(id).live()) set.insert(id);
}

std::vector<std::string> collect_live_names(const IndexStore& s, std::span<const EntryId> ids) {
  std::vector<std::string> names;
  for (EntryId id : ids)
    if (s.record(id).live()) names.emplace_back(s.name(id));
  return names;
}

std::vector<EntryId> selected_live_ids(const IndexStore& s, std::span<const PositionRange> ranges,
                                       std::span<const EntryId> results) {
  std::vector<EntryId> out;
  for (const PositionRange& r : ranges) {
    // Clamping makes a range {8, 20} over 10 results visit positions 8 and 9, and one that starts
    // past the end visit none. Overlapping ranges return the same id more than once.
    const std::uint64_t end = std::min<std::uint64_t>(r.end, results.size());
    for (std::uint64_t pos = r.start; pos < end; ++pos) {
      const EntryId id = results[pos];
      // The range test must come first, because record() stops the program for an id past the
      // entry total.
      if (id < s.entry_total() && s.record(id).live()) out.push_back(id);
    }
  }
  return out;
}

std::uint64_t count_live_subtree(const IndexStore& s, std::string_view folder_path) {
  FolderLookup found = find_folder_by_path(s, folder_path);
  if (found.kind != FolderLookupKind::found) return 0;
  std::uint64_t count = 0;
  std::vector<EntryId> stack{found.id};
  while (!stack.empty()) {
    const EntryId id = stack.back();
    stack.pop_back();
    ++count;
    // Files are expanded like folders, so live members listed under a compressed file count too. A
    // removed child is never pushed, which leaves out its whole subtree.
    push_live_children(s, s.first_child(id), stack);
  }
  return count;
}

std::unordered_set<std::string> normalized_root_set(std::span<const std::string> roots) {
  std::unordered_set<std::string> set;
  // Texts that trim alike merge into one, such as "/data" and "/data/".
  for (const std::string& text : roots) set.insert(trim_folder_text(text));
  return set;
}

std::vector<EntryId> removed_local_ids(const IndexStore& s, std::span<const EntryId> ids) {
  std::vector<EntryId> out;
  // The root is not looked up, so a removed entry below a server root is returned as well.
  for (EntryId id : ids)
    if (!s.record(id).live() && !is_remote_source(s.name(id))) out.push_back(id);
  return out;
}

bool is_live_local_folder(const IndexStore& s, EntryId id) {
  const EntryRecord& r = s.record(id);
  // The flags are tested first, so the walk up to the root happens for live folders only.
  return r.live() && r.folder() && !entry_root_is_server(s, id);
}

bool archive_needs_listing(const IndexStore& s, EntryId id) {
  // One live child is enough to count as listed; a file whose children are all removed needs
  // listing again. Callers must pass a compressed file, as neither the folder flag nor the name is
  // checked here.
  for (EntryId c = s.first_child(id); c != kNoEntry; c = s.next_sibling(c))
    if (s.record(c).live()) return false;
  return !enclosing_archive(s, id).has_value() && !entry_root_is_server(s, id);
}

bool result_is_on_server(const IndexStore& s, std::uint64_t position, std::span<const EntryId> results) {
  if (position >= results.size()) return false;
  const EntryId id = results[position];
  if (id >= s.entry_total()) return false;
  return entry_root_is_server(s, id);
}

bool root_matches_sources(const IndexStore& s, EntryId root, std::optional<std::span<const std::string>> sources) {
  if (!s.record(root).live()) return false;
  std::string_view name = s.name(root);
  if (is_remote_source(name)) return false;
  if (!sources) return true;
  const std::string key = source_key(name);
  for (const std::string& source : *sources)
    if (source_key(source) == key) return true;
  return false;
}

bool outside_own_folders(std::string_view path, std::span<const std::string> own_folders) {
  if (own_folders.empty()) return true;
  // The folders are compared as given, so one holding upper-case letters would not match this
  // lower-cased path.
  const std::string lower = to_lower(lossy_utf8(path));
  // An empty text owns nothing, not even an empty path.
  for (const std::string& folder : own_folders)
    if (!folder.empty() && path_within_exact(lower, folder)) return false;
  return true;
}

std::vector<std::string> filter_paths_by_roots(const IndexStore& s, std::span<const std::string> paths,
                                               const PathExcludedFn& excluded) {
  return filter_paths(s, paths, excluded, /*live_only=*/false);
}

// A wanted path whose root entry was removed passes this filter, while filter_paths_by_roots()
// drops it.
std::vector<std::string> filter_paths_by_live_roots(const IndexStore& s, std::span<const std::string> paths,
                                                    const PathExcludedFn& excluded) {
  return filter_paths(s, paths, excluded, /*live_only=*/true);
}

}  // namespace nv
