/*
 * Turns selected targets into a checked list of local paths on a detached worker and hands the
 * outcome back through a channel. The starter moves the targets, context and repaint callback into
 * the thread and returns the channel, which both sides then hold. The worker first makes the
 * targets local, stopping at the first failure, and only then resolves and checks the collected
 * paths together.
 */
#include "core/actions/drag_paths.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "core/base/thread_pool.h"
#include "core/base/translate.h"

namespace nv {
namespace {

std::string fill_path_error(std::string_view source, const std::string& path, int err) {
  return translate_format(source, {{"path", isolate_value(path)}, {"error", std::strerror(err)}});
}

// Closes the channel when the worker ends, whatever way it ends, so the
// window tells a worker that stopped without a result from one still running.
struct CloseAtEnd {
  // Shared ownership keeps the channel alive for the worker even when the window has dropped its
  // end.
  std::shared_ptr<DragResultChannel> channel;
  ~CloseAtEnd() { channel->close(); }
};

}  // namespace

DragResult prepare_drag_paths(std::span<const std::string> paths) {
  if (paths.empty()) return std::unexpected(translate_format("No files selected for drag", {}));
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& path : paths) {
    // realpath takes a C string and would stop at the NUL, checking a shorter path than the one
    // given.
    if (path.find('\0') != std::string::npos)
      return std::unexpected(translate_format("A drag path contains a NUL character", {}));
    // With a null buffer realpath allocates the result, which must be released with free.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
      return std::unexpected(fill_path_error(tr_key("Cannot prepare {path} for drag: {error}"), path, errno));
    std::string canonical(resolved);
    std::free(resolved);
    struct stat st {};
    if (::stat(canonical.c_str(), &st) != 0)
      return std::unexpected(fill_path_error(tr_key("Cannot inspect {path}: {error}"), path, errno));
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
      return std::unexpected(translate_format("Not a regular file or directory: {path}", {{"path", isolate_value(path)}}));
    // Duplicates are judged after links are resolved: a link and the file it leads to give one
    // path. insert stores a copy, so the string can still be moved into the list.
    if (seen.insert(canonical).second) out.push_back(std::move(canonical));
  }
  return out;
}

void drag_prepare_thread(std::vector<ActionTarget> targets, ActionContext context, std::function<void()> repaint,
                         std::shared_ptr<DragResultChannel> result) {
  // Holds its own reference and closes on scope exit, so the close follows the send below and also
  // happens when something throws.
  CloseAtEnd close_at_end{result};
  std::vector<std::string> paths;
  paths.reserve(targets.size());
  std::optional<std::string> failure;
  for (const ActionTarget& target : targets) {
    auto file = local_file_for_action(target, /*rar_fallback=*/false, context);
    if (!file) {
      failure = std::move(file.error());
      break;
    }
    paths.push_back(std::move(file->path));
  }
  if (repaint) repaint();
  // After a failure the paths gathered so far are dropped; a drag gets the whole selection or
  // nothing.
  DragResult answer = failure ? DragResult(std::unexpected(std::move(*failure))) : prepare_drag_paths(paths);
  result->send(std::move(answer));
}

Result<std::shared_ptr<DragResultChannel>> start_drag_worker(std::vector<ActionTarget> targets,
                                                             ActionContext context,
                                                             std::function<void()> repaint) {
  auto channel = std::make_shared<DragResultChannel>();
  try {
    // The lambda is mutable so that its captures can be moved on. The channel is captured by copy
    // because the caller gets it too.
    std::thread([targets = std::move(targets), context = std::move(context), repaint = std::move(repaint),
                 channel]() mutable {
      set_thread_name("drag-prepare");
      drag_prepare_thread(std::move(targets), std::move(context), std::move(repaint), std::move(channel));
    }).detach();
  } catch (const std::system_error& e) {
    IoError error = IoError::from_errno(e.code().value());
    return fail(IoError(error.kind(), translate_format("Cannot create drag preparation worker: {error}",
                                                       {{"error", error.message()}})));
  }
  return channel;
}

std::string native_drag_out(std::span<const std::string>) {
  return translate_format("Native drag-out is not on Linux in r5", {});
}

}  // namespace nv
