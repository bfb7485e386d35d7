#pragma once
// Path texts: trimming, containment and telling a server path from a local
// one. One copy of each, so the scan, the rules, the settings and the window
// agree on "", "/" and trailing separators.
//
// Comparisons are byte for byte (letter case significant), with "/" as the
// only separator unless a function says otherwise. Pure functions, any thread.

#include <string>
#include <string_view>

namespace nv {

// `s` without every trailing "/" (or, with `backslash_too`, "\" as well); a view
// into `s`. Nothing is kept of a text made only of separators.
std::string_view strip_trailing_separators(std::string_view s, bool backslash_too = false);

// `folder` trimmed of white space, with trailing "/" removed; a text made only
// of "/" keeps one "/".
std::string trim_folder_text(std::string_view folder);

// Whether `path` is `folder` or lies inside it, by "/" boundaries after both
// are trimmed as by `trim_folder_text`. Every absolute path lies within "/";
// "/home/ab" does not lie within "/home/a". An empty folder holds no path but
// the empty one.
bool path_within(std::string_view path, std::string_view folder);

// True when the text begins with "sftp://", "ftps://" or "ftp://", the letters
// compared without regard to ASCII case. Not trimmed; nothing else is tested.
bool is_remote_source(std::string_view text);

}  // namespace nv
