#pragma once
// Texts of entries: names, paths, extensions, the compressed file or server an
// entry lives in, and finding the folder entry of a local path.
//
// Every function reads the IndexStore and must be called with the SharedIndex
// read lock held (or the write lock, by a writer reading while it changes).
// Views borrow the store's name bytes and must not outlive that lock; paths
// and lists are new texts. None of these changes the store. An id at or past
// the entry total stops the program (a programming error).

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/index/index_store.h"

namespace nv {

// The two hot accessors (every matcher and comparator calls them).
inline std::string_view entry_name(const IndexStore& s, EntryId id) { return s.name(id); }
inline std::string_view entry_lower_name(const IndexStore& s, EntryId id) { return s.lower_name(id); }

// The joined path of the entry and its ancestors, from the stored or the
// lower-cased names: the root's name, then for each further name a "/" (unless
// the text so far is non-empty and already ends with "/") and the name. A root
// "/" with a child "home" gives "/home"; a root "/data/" with a child "x" gives
// "/data/x". No step limit: parent chains of a well-formed store end.
std::string build_entry_path(const IndexStore& s, EntryId id, bool lower);

// The full path as stored (a root's own name, unchanged, for a root).
std::string entry_path(const IndexStore& s, EntryId id);
// The full path from the lower-cased names.
std::string entry_lower_path(const IndexStore& s, EntryId id);
// The lower-cased path of the parent; empty for a root.
std::string entry_lower_parent_path(const IndexStore& s, EntryId id);

// The extension of the lower-cased name: the text after its last "."; empty for
// a folder, for a name without "." and for a name ending in ".". ".bashrc" has
// the extension "bashrc". Inline: the extension order reads it per comparison.
inline std::string_view entry_extension(const IndexStore& s, EntryId id) {
  if (s.record(id).folder()) return {};
  const std::string_view lower = s.lower_name(id);
  const size_t dot = lower.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == lower.size()) return {};
  return lower.substr(dot + 1);
}

// The root an entry belongs to: parent links followed at most 65,536 steps (the
// entry itself when it is a root); on a longer chain, the entry reached then.
EntryId entry_root(const IndexStore& s, EntryId id);
// Whether the entry's root is named by a server path text.
bool entry_root_is_server(const IndexStore& s, EntryId id);

// The compressed file enclosing an entry: its nearest file ancestor, when
// archive_kind_of() recognises that file's name. Folders on the way cost one
// step each, and after 4,096 the answer is nullopt (not enclosed).
std::optional<EntryId> enclosing_archive(const IndexStore& s, EntryId id);

// An entry inside a compressed file: the compressed file's full path and the
// member path components from just below it down to the entry.
struct ArchiveMemberLocation {
  std::string archive_path;
  std::vector<std::string> members;

  bool operator==(const ArchiveMemberLocation&) const = default;
};
// nullopt when no compressed file encloses the entry.
std::optional<ArchiveMemberLocation> archive_member_location(const IndexStore& s, EntryId id);

// Where an entry lives: a local path, or a server (the root's server path text)
// and the path on that server (the server's folder, then the components below
// the root; "/" stands in for the folder when the root's text does not parse).
struct LocalLocation {
  std::string path;
  bool operator==(const LocalLocation&) const = default;
};
struct ServerLocation {
  std::string root;
  std::string remote_path;
  bool operator==(const ServerLocation&) const = default;
};
using EntryLocation = std::variant<LocalLocation, ServerLocation>;
EntryLocation entry_location(const IndexStore& s, EntryId id);

// The folder entry of a local path (bytes; invalid UTF-8 becomes U+FFFD).
// The live local root with the longest name covering the path is taken (its
// name equals the path, or the path continues it with "/"), then each non-empty
// component is looked up among the live child folders (newest first).
enum class FolderLookupKind : unsigned char {
  found,    // id: the live folder of the path
  missing,  // id: the deepest live folder reached (the root when the first component fails)
  no_root,  // no live local root covers the path; id is kNoEntry
};
struct FolderLookup {
  FolderLookupKind kind = FolderLookupKind::no_root;
  EntryId id = kNoEntry;
  bool operator==(const FolderLookup&) const = default;
};
FolderLookup find_folder_by_path(const IndexStore& s, std::string_view path_bytes);

}  // namespace nv
