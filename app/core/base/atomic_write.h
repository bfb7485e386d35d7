#pragma once
// Replacing a small file so that a reader sees either the old or the new
// contents, never a cut one.
//
// The bytes go to a temporary file in the same folder (any stale one unlinked,
// then created afresh with O_CREAT|O_EXCL|O_NOFOLLOW), are synced to disk, and
// the temporary is renamed over the final name; the folder is synced after the
// rename. A failed write removes its temporary, and each write first removes
// the temporaries of this file that runs killed while writing it left behind
// (remove_stale_temporaries, fresh_file.h). When the final name is a
// symbolic link the file it points to is replaced and the link kept, and an
// existing file's permission bits carry over to the new one.
//
// Callers serialise writes of one path; different paths may be written from
// different threads at once.

#include <string>
#include <string_view>

#include "core/base/fresh_file.h"  // create_folders
#include "core/base/result.h"

namespace nv {

// Writes `bytes` as the new contents of `path`. The folder must exist. New
// files get mode 0666 less the umask.
Result<void> replace_file_contents(const std::string& path, std::string_view bytes);

}  // namespace nv
