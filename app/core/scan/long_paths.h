#pragma once
// Opening a folder and reading a path's metadata at any length. The kernel
// takes at most PATH_MAX (4,096) bytes of path per call, while a tree may go
// deeper than that; a longer path is reached in steps, each relative to the
// descriptor of the folder the step before reached (openat), so every entry
// that `find` sees can be listed, at any depth. Paths that fit, which are
// nearly all, take the one call they always took.
//
// Pure functions of the file system; any thread. Descriptors of the steps are
// closed before the call returns; the caller owns the descriptor it gets.

#include <sys/stat.h>

#include <string_view>

#include "core/base/result.h"

namespace nv {

// The descriptor of the folder at `path` (opened read-only as a folder,
// close-on-exec, plus `extra_flags` such as O_NOFOLLOW), or the I/O error.
Result<int> open_folder_at_any_length(std::string_view path, int extra_flags = 0);

// The metadata of `path`, following a symbolic link in its last component only
// when `follow`; 0 on success, else the errno value.
int stat_at_any_length(std::string_view path, struct stat& st, bool follow);

}  // namespace nv
