/*
 * Adds a folder to a list while keeping nested folders out of it. The tests for an empty text, an
 * equal item and a covering folder come first and return with the list untouched; after them the
 * list is rebuilt.
 */
#include "core/settings/folder_list.h"



namespace nv {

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
    // Equal items have already returned, so a match here lies below the new folder: adding "/a" to
    // "/a/b", "/c" leaves "/c", "/a".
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
