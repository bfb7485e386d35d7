#pragma once
// Opening a file, a folder or a server address with the desktop's own
// programs, through the command "xdg-open".
//
// The program is found on the search path and started with posix_spawnp:
// never through a shell, the text always its one and only argument, so no
// name can be read as an option of a command line or as a command. The child
// keeps standard input, output and error and nothing else (every other
// descriptor is closed in it, whether or not this process opened it
// close-on-exec), and every child is waited for, so none is left a zombie.
//
// Threads: any thread; open_with_default_app blocks until xdg-open exits, so
// callers run it on a worker. open_containing_folder returns at once.

#include <optional>
#include <string>
#include <string_view>

namespace nv {

// The command every opening runs.
inline constexpr const char* kDefaultAppCommand = "xdg-open";

// Runs xdg-open with `target` and waits for it. Nothing when it exited with
// status 0; otherwise the translated message: "Could not open file: {e}" when
// it could not be started ({e} the system's reason), "Could not open file
// ({s})" when it failed ({s} "exit status: N" or "signal: N").
std::optional<std::string> open_with_default_app(std::string_view target);

// The folder holding `path`: the text before its last "/" (trailing "/"
// ignored), "/" when that leaves nothing.
std::string containing_folder(std::string_view path);

// Starts xdg-open on containing_folder(path) and returns without waiting; the
// child is collected by a thread of its own. Failures are not reported: the
// folder of an item is a convenience, and the item's path can be copied.
void open_containing_folder(std::string_view path);

}  // namespace nv
