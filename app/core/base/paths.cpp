/*
 * Takes paths apart, joins and compares them as text alone, without asking the file system, so
 * links and ".." are not resolved. The two slash trimmers carry most of the rest and differ on the
 * root: one keeps a single "/", the other leaves nothing.
 */
#include "core/base/paths.h"

#include "core/base/text.h"

namespace nv {

// An empty path also gets the slash, so "" and "a" give "/a", as "/" and "a" do.
void append_path(std::string& path, std::string_view name) {
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
}

std::string join_path(std::string_view a, std::string_view b) {
  std::string out;
  out.reserve(a.size() + 1 + b.size());
  out.append(a);
  append_path(out, b);
  return out;
}

// "/a/b/" gives "b". A path with no usable name, such as "/" or "a/..", comes back whole. The
// result is a view into the caller's text.
std::string_view last_path_component(std::string_view path) {
  std::string_view t = strip_trailing_separators(path);
  if (t.empty()) return path;
  size_t sep = t.rfind('/');
  std::string_view name = sep == std::string_view::npos ? t : t.substr(sep + 1);
  if (name == "." || name == "..") return path;
  return name;
}

// A trailing slash counts as a separator: "/a/b/" gives "/a/b", not "/a", so trim first, as
// create_folders does.
std::string parent_folder(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string_view trim_trailing_slashes(std::string_view s) {
  while (s.size() > 1 && s.back() == '/') s.remove_suffix(1);
  return s;
}

std::string_view strip_trailing_separators(std::string_view s, bool backslash_too) {
  while (!s.empty() && (s.back() == '/' || (backslash_too && s.back() == '\\'))) s.remove_suffix(1);
  return s;
}

std::string trim_folder_text(std::string_view folder) {
  return std::string(trim_trailing_slashes(trim_white_space(folder)));
}

bool path_within_exact(std::string_view path, std::string_view folder) {
  if (path == folder) return true;
  // An empty folder would otherwise become "/" below and hold every absolute
  // path; an unset folder must not swallow the whole file system.
  if (folder.empty()) return false;
  std::string_view base = strip_trailing_separators(folder);
  // The root holds every absolute path, and "" is none.
  if (base.empty()) return path.starts_with('/');
  if (path == base) return true;
  // The slash after the base keeps siblings out: for folder "/a", "/a/b" is within and "/ab" is
  // not.
  return path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/';
}

bool path_within(std::string_view path, std::string_view folder) {
  return path_within_exact(trim_folder_text(path), trim_folder_text(folder));
}

bool is_remote_source(std::string_view text) {
  for (std::string_view scheme : {"sftp://", "ftps://", "ftp://"}) {
    if (text.size() >= scheme.size() && iequals_ascii(text.substr(0, scheme.size()), scheme)) return true;
  }
  return false;
}

}  // namespace nv
