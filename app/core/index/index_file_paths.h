#pragma once
// Names of the files that live beside index.bin: each is the index path with
// its extension replaced ("index.bin" -> "index.key", "index.key.pending",
// "index.sources", "index.tmp4711"). A file name without an extension (or one
// whose only "." starts it, like ".bin") gets the new extension appended.
//
// Pure functions, any thread.

#include <string>
#include <string_view>

#include "core/base/fresh_file.h"  // create_folders
#include "core/base/paths.h"       // parent_folder

namespace nv {

// `path` with the extension of its last component replaced by `extension`.
std::string replace_extension(const std::string& path, std::string_view extension);

// The temporary that a save of index.bin writes before renaming it:
// the extension "tmp" followed by this process's id.
std::string index_temp_path(const std::string& index_path);

}  // namespace nv
