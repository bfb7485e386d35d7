#pragma once
// The exclusions snapshot index.exclusions: the settings the saved index was
// built with, so that the next start can tell which exclusion rules changed
// since and bring the loaded index in line (saved_index_loader.h).
//
// Format: exactly the text write_settings() gives (the whole settings record,
// the same text as NelvoFind.ini), read back with read_settings().
//
// Location: beside index.bin, the index path with its extension replaced by
// "exclusions". It is written to a temporary name in the same folder that is
// unique per writer ("index.exclusions-<pid>-<n>-new": process id and a
// counter), created afresh (O_EXCL, never through a symbolic link), synced and
// renamed over the final name, so two writers never share a temporary file and
// a reader sees a whole old or a whole new snapshot. A failed write removes its
// temporary, and a write first removes the temporaries that runs killed while
// writing left behind (their process is gone).
//
// Threads: any; writers of one index path are serialised by the index save
// lock of their callers, but a lost race only means the later rename wins.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/settings/settings.h"

namespace nv {

// `index_path` with the extension of its last component replaced by
// `extension` (appended with a "." when the name has none): "/x/index.bin" and
// "exclusions" give "/x/index.exclusions".
std::string index_side_file_path(std::string_view index_path, std::string_view extension);

// index_side_file_path(index_path, "exclusions").
std::string exclusions_snapshot_path(std::string_view index_path);

// Writes the snapshot of `settings` for the index at `index_path`, creating the
// index folder with missing parents first. The first error of creating the
// folder, writing, syncing or renaming is returned.
Result<void> save_exclusions_snapshot(const std::string& index_path, const Settings& settings);

// The settings of the snapshot beside `index_path`; nothing when the file is
// missing, cannot be read or is not UTF-8.
std::optional<Settings> read_exclusions_snapshot(const std::string& index_path);

}  // namespace nv
