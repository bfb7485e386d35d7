#pragma once
// What an index is built from, derived from the settings: the local roots to
// walk, every source of the index (local roots, then servers), where index.bin
// lives, and the program's own data folders that scans leave out.
//
// Pure functions of their arguments (index_file_path and own_data_folders also
// read the environment through settings_dir()). Any thread.

#include <span>
#include <string>
#include <vector>

#include "core/settings/settings.h"

namespace nv {

// The local roots to index, in order: with all_fixed_drives on, every detected
// drive (mount point) not named in skip_drives (ASCII case ignored); then the
// absolute `folders`, trimmed and sorted by bytes, each unless it equals or
// lies inside a root already taken.
std::vector<std::string> index_roots(const Settings& settings, std::span<const std::string> drives);

// The server path texts of the configured servers, in order, without duplicates.
std::vector<std::string> server_source_texts(const Settings& settings);

// index_roots followed by server_source_texts.
std::vector<std::string> index_sources(const Settings& settings, std::span<const std::string> drives);

// index.bin inside index_folder (trimmed), or inside settings_dir() when that
// is empty.
std::string index_file_path(const Settings& settings);

// The lower-cased folder of index.bin and the lower-cased settings folder
// (bytes that are not UTF-8 replaced first): never indexed or watched.
std::vector<std::string> own_data_folders(const Settings& settings);

}  // namespace nv
