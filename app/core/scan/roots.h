#pragma once
// The user's home folder and standard folders (Documents, Desktop, Downloads,
// Pictures, Music, Videos): the folders a scan indexes first because they are
// searched most.
//
// Read from $HOME only (unset: none). Nothing fails; nothing is cached. Any
// thread (the environment is only read).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nv {

// The standard folder names, in scan order.
inline constexpr std::string_view kStandardFolderNames[] = {"Documents", "Desktop",  "Downloads",
                                                            "Pictures",  "Music",    "Videos"};

// HOME joined with each standard folder name (a "/" inserted unless HOME ends
// with one), then HOME itself; invalid UTF-8 replaced. Nothing is tested for
// existence. Empty when HOME is unset.
std::vector<std::string> standard_user_folders_for(std::optional<std::string_view> home);
std::vector<std::string> standard_user_folders();

// The home text (HOME trimmed of white space and of trailing "/", "/" kept;
// empty when unset or not UTF-8) and the standard folders, trimmed alike, that
// differ from it and exist as folders (symbolic links followed).
//
// Named apart from settings_dir.h's home_folder(), which answers the settings'
// question (with a password-database fallback) and returns the path alone.
struct HomeAndUserFolders {
  std::string home;
  std::vector<std::string> folders;
};
HomeAndUserFolders home_with_user_folders_for(std::optional<std::string_view> home);
HomeAndUserFolders home_with_user_folders();

// The scan's quick candidates: standard_user_folders() that exist as folders
// (symbolic links followed), the home folder last. A missing standard folder
// would only become an empty entry and a reported problem, so it is left out.
std::vector<std::string> existing_standard_user_folders_for(std::optional<std::string_view> home);
std::vector<std::string> existing_standard_user_folders();

}  // namespace nv
