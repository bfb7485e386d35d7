#include "core/base/paths.h"

#include "core/base/text.h"

namespace nv {

std::string_view strip_trailing_separators(std::string_view s, bool backslash_too) {
  while (!s.empty() && (s.back() == '/' || (backslash_too && s.back() == '\\'))) s.remove_suffix(1);
  return s;
}

std::string trim_folder_text(std::string_view folder) {
  std::string_view t = trim_white_space(folder);
  while (t.size() > 1 && t.back() == '/') t.remove_suffix(1);
  return std::string(t);
}

bool path_within(std::string_view path, std::string_view folder) {
  std::string p = trim_folder_text(path);
  std::string f = trim_folder_text(folder);
  if (p == f) return true;
  // An empty folder would otherwise become "/" below and hold every absolute
  // path; an unset folder must not swallow the whole file system.
  if (f.empty()) return false;
  std::string_view base = strip_trailing_separators(f);
  return p.size() > base.size() && p.starts_with(base) && p[base.size()] == '/';
}

bool is_remote_source(std::string_view text) {
  for (std::string_view scheme : {"sftp://", "ftps://", "ftp://"}) {
    if (text.size() >= scheme.size() && iequals_ascii(text.substr(0, scheme.size()), scheme)) return true;
  }
  return false;
}

}  // namespace nv
