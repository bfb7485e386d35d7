#include "core/actions/default_app.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <expected>
#include <string>
#include <system_error>
#include <thread>

#include "core/base/paths.h"
#include "core/base/translate.h"

extern char** environ;

namespace nv {
namespace {

// Starts `program` (found on the search path) with `argument` as its only
// argument; the child's process id, or the errno value of the failed start.
std::expected<pid_t, int> spawn_with_argument(const char* program, std::string_view argument) {
  posix_spawn_file_actions_t actions;
  if (int err = posix_spawn_file_actions_init(&actions); err != 0) return std::unexpected(err);
  // Descriptors from 3 up are closed in the child even when one was opened
  // without close-on-exec (by a library, say).
  int err = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::string name(program);
  std::string arg(argument);
  char* argv[] = {name.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (err == 0) err = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return std::unexpected(err);
  return pid;
}

// Waits for `pid`; its wait status, or nothing when it cannot be collected.
std::optional<int> wait_for(pid_t pid) {
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, 0) == pid) return status;
    if (errno != EINTR) return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> open_with_default_app(std::string_view target) {
  std::expected<pid_t, int> child = spawn_with_argument(kDefaultAppCommand, target);
  if (!child) return translate_format("Could not open file: {e}", {{"e", std::strerror(child.error())}});
  std::optional<int> status = wait_for(*child);
  if (!status) return translate_format("Could not open file: {e}", {{"e", std::strerror(errno)}});
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return std::nullopt;
  const std::string how = WIFSIGNALED(*status) ? "signal: " + std::to_string(WTERMSIG(*status))
                                                : "exit status: " + std::to_string(WEXITSTATUS(*status));
  return translate_format("Could not open file ({s})", {{"s", how}});
}

std::string containing_folder(std::string_view path) {
  std::string_view trimmed = strip_trailing_separators(path);
  if (trimmed.find('/') == std::string_view::npos) return "/";
  return parent_folder(trimmed);
}

void open_containing_folder(std::string_view path) {
  std::expected<pid_t, int> child = spawn_with_argument(kDefaultAppCommand, containing_folder(path));
  if (!child) return;
  try {
    std::thread([pid = *child] { wait_for(pid); }).detach();
  } catch (const std::system_error&) {
    // Without a thread the only way not to leave a zombie is to wait here.
    wait_for(*child);
  }
}

}  // namespace nv
