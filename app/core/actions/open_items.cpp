/*
 * Turns the targets of a request into local files and passes them to the default program or the
 * preview callback. local_file_for_action() does the conversion and may add a notice even when it
 * succeeds. Failures end up as notices through send(), since the thread bodies return nothing.
 */
#include "core/actions/open_items.h"

#include "core/actions/default_app.h"
#include "core/base/translate.h"

namespace nv {
namespace {

// The callback is optional; without one the text is dropped.
void send(const ActionContext& context, std::string text) {
  if (context.notice) context.notice(std::move(text));
}

// Needs at least one target, which open_items_thread() checks first. A server target is finished
// inside the branch and never reaches the local folder call.
void open_first_folder(const OpenRequest& request) {
  const ActionTarget& target = request.targets.front();
  if (std::optional<std::string> url = server_url_for_entry(target)) {
    // The desktop may have no program for sftp:// or ftp:// folders; its own
    // message would say little, so the user is told what to do instead.
    if (open_with_default_app(*url)) {
      send(request.context, translate_format("The system cannot open server folders ({url}); copy the path instead",
                                             {{"url", isolate_value(*url)}}));
    }
    return;
  }
  open_containing_folder(archive_file_for_entry(target));
}

}  // namespace

void open_items_thread(OpenRequest request) {
  if (request.targets.empty()) return;
  if (request.containing_folder) {
    open_first_folder(request);
    return;
  }
  for (const ActionTarget& target : request.targets) {
    auto file = local_file_for_action(target, /*rar_fallback=*/true, request.context);
    if (!file) {
      send(request.context, std::move(file.error()));
      // One target's failure must not keep the remaining ones from opening.
      continue;
    }
    if (file->notice) send(request.context, std::move(*file->notice));
    if (std::optional<std::string> error = open_with_default_app(file->path)) send(request.context, std::move(*error));
  }
}

void single_file_action_thread(SingleActionRequest request) {
  const bool preview = request.action == SingleFileAction::preview;
  auto file = local_file_for_action(request.target, /*rar_fallback=*/!preview, request.context);
  if (!file) {
    send(request.context, std::move(file.error()));
  } else {
    if (file->notice) send(request.context, std::move(*file->notice));
    if (preview) {
      if (request.open_preview) {
        request.open_preview(
            PreviewOpen{file->path, request.preview_label, request.preview_size, request.preview_mtime});
      }
    } else if (std::optional<std::string> error = open_with_default_app(file->path)) {
      send(request.context, std::move(*error));
    }
  }
  // Runs after failures too, so the window is also redrawn when nothing was opened.
  if (request.repaint) request.repaint();
}

}  // namespace nv
