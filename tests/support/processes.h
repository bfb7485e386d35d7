#pragma once
// Process helpers for tests of files that name a process id.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace nv::testing {

// The id of a process that has ended: a child that exited at once and was
// reaped. Ids are handed out again only after the whole range has been gone
// through, so it names no process for the rest of a test.
inline pid_t ended_process_id() {
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) _exit(0);
  if (waitpid(child, nullptr, 0) != child) std::abort();
  return child;
}

}  // namespace nv::testing
