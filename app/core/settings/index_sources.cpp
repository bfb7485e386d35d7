/*
 * Derives from the settings what to index and where the index file lives. Local roots are
 * collected first, drives before folders, and the server texts are appended to them. The index
 * file's path in turn decides one of the two data folders reported as the program's own.
 */
#include "core/settings/index_sources.h"

#include <algorithm>

#include "core/base/unicode.h"
#include "core/settings/folder_list.h"
#include "core/base/user_folders.h"
#include "core/base/paths.h"
#include "core/base/text.h"

namespace nv {

std::vector<std::string> index_roots(const Settings& settings, std::span<const std::string> drives) {
  std::vector<std::string> roots;
  if (settings.all_fixed_drives) {
    for (const auto& drive : drives) {
      bool skipped = std::any_of(settings.skip_drives.begin(), settings.skip_drives.end(),
                                 [&](const std::string& s) { return iequals_ascii(s, drive); });
      if (!skipped) roots.push_back(drive);
    }
  }
  std::vector<std::string> folders;
  for (const auto& f : settings.folders) folders.push_back(trim_folder_text(f));
  // A path sorts before the paths inside it, so a single pass is enough: "/a/b" and "/a" become
  // "/a", "/a/b", and the second is then found covered by the first.
  std::sort(folders.begin(), folders.end());
  for (auto& folder : folders) {
    // Blank and relative entries are dropped here, after trimming, so " /data" still has its
    // chance.
    if (folder.empty() || folder.front() != '/') continue;
    bool covered = std::any_of(roots.begin(), roots.end(),
                               [&](const std::string& root) { return path_within_exact(folder, root); });
    if (!covered) roots.push_back(std::move(folder));
  }
  return roots;
}

std::vector<std::string> server_source_texts(const Settings& settings) {
  std::vector<std::string> texts;
  for (const auto& server : settings.servers) {
    std::string text = server_path_text(server);
    // The linear search keeps the first occurrence in its configured position, which sorting would
    // lose.
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
  }
  return texts;
}

std::vector<std::string> index_sources(const Settings& settings, std::span<const std::string> drives) {
  std::vector<std::string> sources = index_roots(settings, drives);
  for (auto& text : server_source_texts(settings)) sources.push_back(std::move(text));
  return sources;
}

std::string index_file_path(const Settings& settings) {
  std::string_view folder = trim_white_space(settings.index_folder);
  return join_path(folder.empty() ? settings_dir() : std::string(folder), "index.bin");
}

std::vector<std::string> own_data_folders(const Settings& settings) {
  std::vector<std::string> folders;
  std::string index_path = index_file_path(settings);
  // With a blank index_folder both entries name the settings folder; the list isn't reduced to
  // one.
  folders.push_back(to_lower(parent_folder(index_path)));
  folders.push_back(to_lower(settings_dir()));
  return folders;
}

}  // namespace nv
