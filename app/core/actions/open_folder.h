#pragma once
// The private folder that members of compressed files are extracted into and
// server files downloaded into before they are opened, one fresh subfolder
// per request.
//
// The folder is per user: "$XDG_RUNTIME_DIR/NelvoFind-open" when that is set,
// otherwise "NelvoFind-open-{uid}" in the temporary folder ($TMPDIR, else
// /tmp). A shared name in /tmp would let another user create it first, or put
// a symbolic link there, and so redirect the clean-up into the victim's files
// or make every extraction fail. So the folder is created with mode 0700,
// opened with O_DIRECTORY|O_NOFOLLOW and checked on the open descriptor (a
// folder of this user; its mode is set to 0700 each time); anything else is
// refused. The clean-up and new subfolders work relative to that descriptor
// and never follow a symbolic link.
//
// Subfolders are named "{pid}-{counter}-{nanoseconds}", so two requests never
// collide and a program still using an earlier copy keeps it. Every use drops
// the subfolders (and symbolic links) last modified more than one day ago;
// plain files placed there are left alone.
//
// Any thread; requests on different threads may run at once (the counter is
// atomic; clean-ups that meet each other ignore the errors that follow).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace nv {

// Seconds after its last change that a subfolder becomes old enough to drop
// (exactly this old is kept).
inline constexpr std::int64_t kOpenFolderKeepSeconds = 86400;

// Where the private folder lies for this process's user and environment.
std::string private_open_folder();

struct OpenFileSlot {
  std::string folder;  // the new, empty subfolder
  std::string file;    // where the caller creates the file; not created yet
};

// Creates `base` when missing (with its parents), checks it as above, drops
// old subfolders, makes a new subfolder and names the file in it after `name`
// (sanitize_file_name, spaces and dots trimmed from both ends, "file" when
// nothing is left, at most 255 bytes with the extension kept). Errors: the
// creation, opening or check of `base` (a symbolic link, a foreign or non-folder
// entry is refused with permission denied) or of the subfolder.
Result<OpenFileSlot> prepare_open_file_path(const std::string& base, std::string_view name);

// Removes a subfolder that prepare_open_file_path() made, with what is in it,
// relative to its checked base; errors are ignored (a failed request has
// nothing better to do).
void remove_open_subfolder(const std::string& folder);

// Drops the entries of the opened private folder `dir_fd` that `now` (Unix
// seconds) finds more than kOpenFolderKeepSeconds old: folders with their
// contents, symbolic links as links; plain files stay. Never follows a link;
// every error leaves its entry alone.
void clean_open_folder(int dir_fd, std::int64_t now);

// Every character below U+0020, from U+007F to U+009F, and each of " * / : < > ?
// \ | becomes "_"; the rest stays.
std::string sanitize_file_name(std::string_view name);

}  // namespace nv
