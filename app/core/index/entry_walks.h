#pragma once
// Walks over child lists and id lists, and the small tests on entries that the
// scan, the change applier, the exclusion applier, the compressed-file and
// server listings, the results table and the live-updates thread share.
//
// Functions taking a store must be called under the SharedIndex lock (read,
// or write by a writer that reads while it changes); string_view keys borrow
// the store's name bytes and must not outlive that lock. Removed entries are
// skipped as each function says. None of these changes the store.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/index/index_store.h"

namespace nv {

// Pushes the live children of a child list (from its first child) onto the
// stack in list order (newest first); removed children are passed through.
void push_live_children(const IndexStore& s, EntryId first_child, std::vector<EntryId>& stack);

// The live children in list order (newest first).
std::vector<EntryId> collect_live_children(const IndexStore& s, EntryId first_child);

// Live child name -> id. When two live children share a name, the one inserted
// first (last in list order) is kept.
std::unordered_map<std::string_view, EntryId> map_children_by_name(const IndexStore& s, EntryId first_child);

// As map_children_by_name, with every trailing "/" and "\" removed from the
// names (the exclusion rules compare folder names so).
std::unordered_map<std::string_view, EntryId> child_names_for_rules(const IndexStore& s, EntryId first_child);

// Lower-cased name -> id over a list of ids, removed ones included; for equal
// lower-cased names the last id of the list wins.
std::unordered_map<std::string_view, EntryId> map_ids_by_lower_name(const IndexStore& s,
                                                                     std::span<const EntryId> ids);

// Inserts each live id of the list into the set.
void add_live_ids_to_set(const IndexStore& s, std::span<const EntryId> ids, std::unordered_set<EntryId>& set);

// The stored names of the live ids, in list order, as new texts.
std::vector<std::string> collect_live_names(const IndexStore& s, std::span<const EntryId> ids);

// A half-open range of result positions.
struct PositionRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};
// The live ids at the positions of the ranges, walked in the order given
// (callers pass the selection's ranges sorted). Positions at or past the end of
// the result list, and ids at or past the entry total, are skipped.
std::vector<EntryId> selected_live_ids(const IndexStore& s, std::span<const PositionRange> ranges,
                                       std::span<const EntryId> results);

// Live entries in the subtree of a local folder path, the folder included;
// 0 unless find_folder_by_path() finds the folder. Removed entries and all
// below them are not counted.
std::uint64_t count_live_subtree(const IndexStore& s, std::string_view folder_path);

// Each text trimmed of Unicode white space, then of trailing "/" (never below
// one character).
std::unordered_set<std::string> normalized_root_set(std::span<const std::string> roots);

// The ids whose entry is removed and whose own name is not a server path text.
std::vector<EntryId> removed_local_ids(const IndexStore& s, std::span<const EntryId> ids);

// A live folder whose root is not a server.
bool is_live_local_folder(const IndexStore& s, EntryId id);

// A file entry whose members still need listing: no live child, not itself
// inside a compressed file, and not on a server.
bool archive_needs_listing(const IndexStore& s, EntryId id);

// Whether the result at `position` lies on a server; false for a position past
// the list or an id past the entry total.
bool result_is_on_server(const IndexStore& s, std::uint64_t position, std::span<const EntryId> results);

// For the change check: false for a removed root or a server root; true for
// any other root without a list; false for an empty list; otherwise whether
// source_key() of some listed source equals source_key() of the root's name.
bool root_matches_sources(const IndexStore& s, EntryId root, std::optional<std::span<const std::string>> sources);

// Whether a path (bytes; lossy UTF-8, lower-cased) lies outside every one of
// the program's own data folders (given lower-cased). Folders own their own
// path and everything below it on "/" boundaries, so "/data/idx" does not own
// "/data/idx-old". An empty folder text owns nothing; an empty list gives true.
bool outside_own_folders(std::string_view path, std::span<const std::string> own_folders);

// Whether the settings exclude a path (the settings layer provides it).
using PathExcludedFn = std::function<bool(std::string_view path)>;

// The wanted root paths, in order, that are not excluded and that match no
// root entry's name (both sides trimmed of trailing "/"; "/" stays "/").
// The first form compares with every root, removed ones included; the second
// with live roots only.
std::vector<std::string> filter_paths_by_roots(const IndexStore& s, std::span<const std::string> paths,
                                               const PathExcludedFn& excluded);
std::vector<std::string> filter_paths_by_live_roots(const IndexStore& s, std::span<const std::string> paths,
                                                    const PathExcludedFn& excluded);

}  // namespace nv
