/*
 * Builds the list of home folders a scan starts with. The functions ending in _for work on a home
 * text handed to them, and their namesakes without arguments pass in HOME. One function joins the
 * names, and the other two filter its list by what exists on disk.
 */
#include "core/scan/roots.h"

#include <sys/stat.h>

#include <cstdlib>

#include "core/base/unicode.h"
#include "core/base/paths.h"

namespace nv {
namespace {

std::optional<std::string_view> env_home() {
  const char* h = std::getenv("HOME");
  if (h == nullptr) return std::nullopt;
  // The view points into the environment itself, so it must be used before HOME is changed.
  return std::string_view(h);
}

bool is_existing_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<std::string> standard_user_folders_for(std::optional<std::string_view> home) {
  std::vector<std::string> out;
  if (!home) return out;
  std::string base = lossy_utf8(*home);
  // "/home/u" and "/home/u/" both give "/home/u/Documents"; the home entry added last keeps its
  // own spelling.
  std::string prefix = base.ends_with('/') ? base : base + "/";
  for (std::string_view name : kStandardFolderNames) out.push_back(prefix + std::string(name));
  out.push_back(base);
  return out;
}

std::vector<std::string> standard_user_folders() { return standard_user_folders_for(env_home()); }

HomeAndUserFolders home_with_user_folders_for(std::optional<std::string_view> home) {
  HomeAndUserFolders out;
  if (home && is_valid_utf8(*home)) out.home = trim_folder_text(*home);
  for (const std::string& f : standard_user_folders_for(home)) {
    std::string t = trim_folder_text(f);
    // The list ends with the home folder, which trims to the same text as out.home and is dropped
    // here.
    if (t != out.home && is_existing_folder(t)) out.folders.push_back(std::move(t));
  }
  return out;
}

HomeAndUserFolders home_with_user_folders() { return home_with_user_folders_for(env_home()); }

std::vector<std::string> existing_standard_user_folders_for(std::optional<std::string_view> home) {
  std::vector<std::string> out;
  for (std::string& f : standard_user_folders_for(home))
    if (is_existing_folder(f)) out.push_back(std::move(f));
  return out;
}

std::vector<std::string> existing_standard_user_folders() { return existing_standard_user_folders_for(env_home()); }

}  // namespace nv
