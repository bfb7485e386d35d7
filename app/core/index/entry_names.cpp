/*
 * Turns parent links into paths and locations, and a local path back into a folder entry. Upward
 * walks collect names nearest first, so callers read them in reverse to join from the root down;
 * the archive and server locations use the same walk but stop it at the archive or the root. The
 * root's name alone decides whether an entry counts as local or on a server. The lookup runs the
 * other way, choosing a root and then matching one path component per level of children.
 */
#include "core/index/entry_names.h"

#include <algorithm>

#include "core/archive/archive_kind.h"
#include "core/base/paths.h"
#include "core/base/unicode.h"
#include "core/remote/server_path.h"

namespace nv {

namespace {

// Bounds the loop in entry_root(), which therefore returns even if parent links formed a cycle.
constexpr int kRootSearchSteps = 65536;

// Names from `id` up to (not including) `stop`, nearest first.
std::vector<std::string_view> names_up_to(const IndexStore& s, EntryId id, EntryId stop, bool lower) {
  std::vector<std::string_view> names;
  names.reserve(16);
  // When `stop` is not an ancestor of `id`, the walk runs on to the root and returns all the
  // names; when it is `id` itself, the list is empty.
  for (EntryId cur = id; cur != kNoEntry && cur != stop; cur = s.record(cur).parent)
    names.push_back(lower ? s.lower_name(cur) : s.name(cur));
  return names;
}

}  // namespace

std::string build_entry_path(const IndexStore& s, EntryId id, bool lower) {
  std::vector<std::string_view> names = names_up_to(s, id, kNoEntry, lower);
  std::string path;
  if (names.empty()) return path;
  // One extra byte per name covers the separators: for "/data", "a" and "b" this reserves 3 + 7 =
  // 10 bytes, and "/data/a/b" needs 9.
  size_t bytes = names.size();
  for (auto n : names) bytes += n.size();
  path.reserve(bytes);
  path.append(names.back());
  for (auto it = names.rbegin() + 1; it != names.rend(); ++it) append_path(path, *it);
  return path;
}

std::string entry_path(const IndexStore& s, EntryId id) { return build_entry_path(s, id, /*lower=*/false); }

std::string entry_lower_path(const IndexStore& s, EntryId id) { return build_entry_path(s, id, /*lower=*/true); }

std::string entry_lower_parent_path(const IndexStore& s, EntryId id) {
  const EntryId parent = s.record(id).parent;
  if (parent == kNoEntry) return {};
  return build_entry_path(s, parent, /*lower=*/true);
}

EntryId entry_root(const IndexStore& s, EntryId id) {
  EntryId cur = id;
  for (int step = 0; step < kRootSearchSteps; ++step) {
    const EntryId parent = s.record(cur).parent;
    if (parent == kNoEntry) return cur;
    cur = parent;
  }
  return cur;
}

bool entry_root_is_server(const IndexStore& s, EntryId id) { return is_remote_source(s.name(entry_root(s, id))); }

std::optional<EntryId> enclosing_archive(const IndexStore& s, EntryId id) {
  EntryId cur = s.record(id).parent;
  // No listing places a member deeper than this (kMaxMemberDepth).
  std::size_t steps = kMaxMemberDepth;
  while (cur != kNoEntry) {
    const EntryRecord& r = s.record(cur);
    // The nearest ancestor that is not a folder settles the answer, so a file with an unrecognised
    // name ends the search instead of passing it further up.
    if (!r.folder()) {
      if (archive_kind_of(s.name(cur)) != ArchiveKind::None) return cur;
      return std::nullopt;
    }
    cur = r.parent;
    // An entry kMaxMemberDepth levels below its archive has one folder fewer in between, so the
    // count is still 1 when the archive is reached; one more folder brings it to 0.
    if (--steps == 0) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ArchiveMemberLocation> archive_member_location(const IndexStore& s, EntryId id) {
  auto archive = enclosing_archive(s, id);
  if (!archive) return std::nullopt;
  ArchiveMemberLocation loc;
  loc.archive_path = entry_path(s, *archive);
  // With "/data/a.zip" as the archive and "docs/x.txt" inside it, the members are "docs" and
  // "x.txt".
  std::vector<std::string_view> names = names_up_to(s, id, *archive, /*lower=*/false);
  loc.members.assign(names.rbegin(), names.rend());
  return loc;
}

EntryLocation entry_location(const IndexStore& s, EntryId id) {
  const EntryId root = entry_root(s, id);
  std::string_view root_name = s.name(root);
  if (!is_remote_source(root_name)) return LocalLocation{entry_path(s, id)};
  ServerLocation loc;
  loc.root = std::string(root_name);
  auto server = parse_server_path(root_name);
  loc.remote_path = server ? server->folder : std::string("/");
  // The walk leaves out the root because its folder already starts remote_path: folder "/srv" with
  // names "docs" and "x" gives "/srv/docs/x".
  std::vector<std::string_view> names = names_up_to(s, id, root, /*lower=*/false);
  for (auto it = names.rbegin(); it != names.rend(); ++it) append_path(loc.remote_path, *it);
  return loc;
}

FolderLookup find_folder_by_path(const IndexStore& s, std::string_view path_bytes) {
  const std::string path = lossy_utf8(path_bytes);

  EntryId best = kNoEntry;
  size_t best_len = 0;
  size_t rest_start = 0;
  for (EntryId root : s.roots()) {
    if (!s.record(root).live()) continue;
    std::string_view name = s.name(root);
    if (is_remote_source(name)) continue;
    size_t consumed;
    if (path == name) {
      consumed = path.size();
    } else {
      // npos + 1 == 0: a name made only of "/" trims to nothing.
      std::string_view trimmed = name.substr(0, name.find_last_not_of('/') + 1);
      // The "/" test keeps root "/data" from covering "/database". Root "/" trims to nothing, so
      // any longer path starting with "/" matches and one byte is consumed.
      if (path.size() > trimmed.size() && path.compare(0, trimmed.size(), trimmed) == 0 &&
          path[trimmed.size()] == '/') {
        consumed = trimmed.size() + 1;
      } else {
        continue;
      }
    }
    // On equal lengths the root that comes first in roots() stays.
    if (best == kNoEntry || name.size() > best_len) {
      best = root;
      best_len = name.size();
      rest_start = consumed;
    }
  }
  if (best == kNoEntry) return {FolderLookupKind::no_root, kNoEntry};

  EntryId cur = best;
  std::string_view rest = std::string_view(path).substr(rest_start);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Doubled and trailing slashes yield empty components: below root "/data", "/data//x/" still
    // leads to "x".
    if (component.empty()) continue;
    EntryId next = kNoEntry;
    for (EntryId c = s.first_child(cur); c != kNoEntry; c = s.next_sibling(c)) {
      // Folders only: a file whose name reads alike (bytes that are not
      // UTF-8 both read as U+FFFD) must not hide the folder.
      if (s.record(c).live() && s.record(c).folder() && s.name(c) == component) {
        next = c;
        break;
      }
    }
    if (next == kNoEntry || !s.record(next).folder()) return {FolderLookupKind::missing, cur};
    cur = next;
  }
  return {FolderLookupKind::found, cur};
}

}  // namespace nv
