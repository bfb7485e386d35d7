#pragma once
// Drag-out preparation: before selected rows can be dragged to another
// program, every item must exist on the local disk. The thread "drag-prepare"
// extracts members of compressed files and downloads server files into the
// private folder (action_target.h), resolves every path and checks that it is
// a file or a folder, and delivers exactly one result through a one-slot
// channel that the window polls every frame while the pointer button is held.
//
// On this platform the drag itself (native_drag_out) is not available: it
// only says so, after a successful preparation.
//
// Threads: start_drag_worker on the GUI thread; the worker shares nothing with
// it but the channel (and the notices of its context). It takes no index
// lock: the targets already hold every path.

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/actions/action_target.h"
#include "core/base/channel.h"
#include "core/base/result.h"

namespace nv {

// The prepared paths (canonical, absolute, each once, in selection order), or
// the translated text of the first failure.
using DragResult = std::expected<std::vector<std::string>, std::string>;

// One result, then closed: a channel closed without a result means the
// worker ended without one.
using DragResultChannel = Channel<DragResult>;

// Checks and resolves local paths for a drag. Fails on an empty list, a NUL
// byte, a path that cannot be resolved or inspected, and anything that is
// neither a regular file nor a folder (after following links); the messages
// name the path as it came in. Two paths that resolve to the same file give
// one.
DragResult prepare_drag_paths(std::span<const std::string> paths);

// The body of "drag-prepare": each target through local_file_for_action
// without the RAR fallback (a RAR member is refused rather than dragging the
// whole compressed file), the first failure ending the walk; notices that come
// back with a path are dropped. Then a repaint request, the result, and the
// channel closed.
void drag_prepare_thread(std::vector<ActionTarget> targets, ActionContext context, std::function<void()> repaint,
                         std::shared_ptr<DragResultChannel> result);

// Starts "drag-prepare" (detached) and gives the channel to poll. Fails with
// "Cannot create drag preparation worker: {error}" (translated) of the kind
// of the system's error when no thread can be started.
Result<std::shared_ptr<DragResultChannel>> start_drag_worker(std::vector<ActionTarget> targets,
                                                             ActionContext context,
                                                             std::function<void()> repaint);

// The platform's drag-out of prepared files: on Linux there is none; gives
// the translated "Native drag-out is not on Linux in r5".
std::string native_drag_out(std::span<const std::string> paths);

}  // namespace nv
