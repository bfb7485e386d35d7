#pragma once
// Path texts: joining, the last component and the parent, trimming,
// containment and telling a server path from a local one. One copy of each, so
// the scan, the rules, the settings and the window agree on "", "/" and
// trailing separators.
//
// Comparisons are byte for byte (letter case significant), with "/" as the
// only separator unless a function says otherwise: "\" is an ordinary
// character of a Linux name. (The exclusion rules also split at "\"; that is
// their own rule, kept in core/rules.) Pure functions, any thread.

#include <string>
#include <string_view>

namespace nv {

// `a` and `b` joined with one "/": none is added when `a` already ends with
// "/" ("/" and "etc" give "/etc"). An empty `a` still receives the "/" ("" and
// "b" give "/b"): an entry whose root name could not be stored keeps an
// absolute path, as the entry paths always have.
std::string join_path(std::string_view a, std::string_view b);

// join_path in place, for building a long path without a copy per component.
void append_path(std::string& path, std::string_view name);

// The last component of `path` once its trailing "/" are removed ("u" for
// "/home/u/"). The whole text when there is none: "/" for "/", "///" for
// "///", "" for "", "name" for "name"; and for a path whose last component is
// "." or "..", which name no folder of their own.
std::string_view last_path_component(std::string_view path);

// The folder that holds `path`: the text before its last "/", "/" when that
// is the first character, "." for a bare name. Trailing "/" are not removed
// first ("/a/b/" gives "/a/b").
std::string parent_folder(std::string_view path);

// `s` without trailing "/", except that a text made only of "/" keeps one: the
// form in which roots, sources, parent values and rule paths are compared
// ("/home/u/" is "/home/u"; "/" and "//" are "/"; "" stays ""). A view into `s`.
std::string_view trim_trailing_slashes(std::string_view s);

// `s` without every trailing "/" (or, with `backslash_too`, "\" as well); a view
// into `s`. Nothing is kept of a text made only of separators.
std::string_view strip_trailing_separators(std::string_view s, bool backslash_too = false);

// `folder` trimmed of white space (as by trim_white_space), then as by
// trim_trailing_slashes.
std::string trim_folder_text(std::string_view folder);

// Whether `path` is `folder` or lies inside it, by "/" boundaries, with nothing
// trimmed but the trailing "/" of `folder`: for paths in their stored form, where
// a blank at the end belongs to a name. Every absolute path lies within "/";
// "/home/ab" does not lie within "/home/a". An empty folder holds no path but
// the empty one.
bool path_within_exact(std::string_view path, std::string_view folder);

// path_within_exact after both texts are trimmed as by `trim_folder_text`: for
// folders typed by the user or read from the settings.
bool path_within(std::string_view path, std::string_view folder);

// True when the text begins with "sftp://", "ftps://" or "ftp://", the letters
// compared without regard to ASCII case. Not trimmed; nothing else is tested.
bool is_remote_source(std::string_view text);

}  // namespace nv
