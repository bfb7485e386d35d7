/*
 * Starts the desktop's opener as a child process in two ways: one waits and turns the child's end
 * into a message, the other hands the child to a background collector.
 */
#include "core/actions/default_app.h"

#include <sys/wait.h>

#include <string>

#include "core/base/paths.h"
#include "core/base/process_spawn.h"
#include "core/base/translate.h"

namespace nv {

std::optional<std::string> open_with_default_app(std::string_view target) {
  Result<pid_t> child = spawn_program_on_path(kDefaultAppCommand, {std::string(target)});
  if (!child) return translate_format("Could not open file: {e}", {{"e", child.error().message()}});
  Result<int> status = wait_for_child(*child);
  if (!status) return translate_format("Could not open file: {e}", {{"e", status.error().message()}});
  // The exit status has a meaning only after WIFEXITED, so a child ended by a signal must not be
  // judged by it.
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return std::nullopt;
  const std::string how = WIFSIGNALED(*status) ? "signal: " + std::to_string(WTERMSIG(*status))
                                                : "exit status: " + std::to_string(WEXITSTATUS(*status));
  return translate_format("Could not open file ({s})", {{"s", how}});
}

std::string containing_folder(std::string_view path) {
  std::string_view trimmed = strip_trailing_separators(path);
  // A relative "docs/" has no slash left once trimmed and gives "/".
  if (trimmed.find('/') == std::string_view::npos) return "/";
  return parent_folder(trimmed);
}

void open_containing_folder(std::string_view path) {
  // The folder's program may stay open as long as the user likes; a thread
  // of its own collects it when it ends.
  if (Result<pid_t> child = spawn_program_on_path(kDefaultAppCommand, {containing_folder(path)}))
    reap_in_background(*child);
}

}  // namespace nv
