#pragma once
// Starting another program as a process of its own.
//
// The program is started with posix_spawn (or posix_spawnp), never through a shell, so no
// argument can ever be read as a command. The child keeps this process's
// environment, working folder and standard input, output and error, and
// nothing else: every other descriptor is closed in the child before the
// program runs, whether or not it was opened close-on-exec, so a child never
// holds the index file, a socket or a pipe of this process open.
//
// A child that nobody waits for stays a zombie until this process ends.
// `reap_in_background` waits for it on a detached thread, so it is collected
// as soon as it exits while this process goes on without waiting.
//
// Thread safety: any thread.

#include <sys/types.h>

#include <string>
#include <vector>

#include "core/base/result.h"

namespace nv {

// Starts `path` (an absolute or relative file name; PATH is not searched)
// with `argv0` as its argument 0 (`path` when empty) and `args` after it.
// Returns the child's process id, or the error of the start (the program is
// missing or cannot be run).
Result<pid_t> spawn_program(const std::string& path, const std::vector<std::string>& args,
                            const std::string& argv0 = {});

// Starts `program`, looked up on the search path (PATH) when it names no
// folder, with `args` after it (argument 0 is `program`). The error's message
// is the system's reason alone ("No such file or directory").
Result<pid_t> spawn_program_on_path(const std::string& program, const std::vector<std::string>& args);

// Waits for the child `pid` to end; its wait status as waitpid gives it
// (WIFEXITED and the others read it).
Result<int> wait_for_child(pid_t pid);

// Waits for the child `pid` on a detached thread and drops its exit status.
// Falls back to waiting here when no thread can be started.
void reap_in_background(pid_t pid);

// The file of this process's own program, as the kernel names it
// (/proc/self/exe); an error when the link cannot be read.
Result<std::string> own_executable_path();

// The kernel's link to this process's own program; starting it starts the
// same program even when its file has been replaced since.
inline constexpr const char* kOwnExecutableLink = "/proc/self/exe";

// Starts this process's own program again as a process of its own: through
// the kernel's link, with its file's name as argument 0 and no other
// argument, the same environment and working folder, and none of this
// process's descriptors beyond the standard three. It is reaped in the
// background, never waited for. The error of a missing link or a failed start.
Result<pid_t> start_own_program();

}  // namespace nv
