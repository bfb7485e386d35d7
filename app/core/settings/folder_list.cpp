#include "core/settings/folder_list.h"

#include "core/settings/trim.h"

namespace nv {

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

AddFolderOutcome add_folder_to_list(std::vector<std::string>& list, std::string_view folder,
                                    const std::vector<std::string>& covering) {
  using Kind = AddFolderOutcome::Kind;
  std::string added = trim_folder_text(folder);
  if (added.empty()) return {Kind::AlreadyListed, {}, {}};
  for (const auto& item : list)
    if (trim_folder_text(item) == added) return {Kind::AlreadyListed, {}, {}};
  for (const auto& cover : covering)
    if (path_within(added, cover)) return {Kind::CoveredBy, trim_folder_text(cover), {}};
  for (const auto& item : list)
    if (path_within(added, item)) return {Kind::CoveredBy, trim_folder_text(item), {}};

  std::vector<std::string> removed;
  std::vector<std::string> kept;
  for (auto& item : list) {
    if (path_within(item, added))
      removed.push_back(std::move(item));
    else
      kept.push_back(std::move(item));
  }
  kept.push_back(added);
  list = std::move(kept);
  if (removed.empty()) return {Kind::Added, {}, {}};
  return {Kind::AddedReplacing, {}, std::move(removed)};
}

}  // namespace nv
