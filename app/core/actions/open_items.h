#pragma once
// The workers of "Open", "Open Path" / "Open containing folder", "Open
// with..." and "Preview file": each request runs once on a thread of its own
// (the window starts it and keeps nothing of it), turns its targets into
// local files (extracting or downloading what is not one, action_target.h)
// and runs xdg-open on them (default_app.h), or hands the file to the preview
// window.
//
// Reporting: everything the user learns travels as notices through the
// request's ActionContext (the window's event sender, which asks for a frame
// after every send, so a notice shows at once). Each failure of one target
// of an "Open" is reported on its own; the remaining targets still open, one
// after another, the next only after xdg-open of the previous has exited.
//
// Threads: the bodies run on their own worker threads and touch nothing but
// their request; any number may run at once. They never take the index lock.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/actions/action_target.h"

namespace nv {

// Rows one "Open" acts on, at most.
inline constexpr std::size_t kMaxOpenItems = 16;

struct OpenRequest {
  std::vector<ActionTarget> targets;
  // Open the folders that hold the items (only the first target's) instead
  // of the items themselves.
  bool containing_folder = false;
  ActionContext context;
};

void open_items_thread(OpenRequest request);

// What a finished "Preview file" hands to the window: the local file, and for
// a member of a compressed file the label and the stored size and time to
// show instead of the copy's.
struct PreviewOpen {
  std::string path;
  std::optional<std::string> label;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;
  bool operator==(const PreviewOpen&) const = default;
};

enum class SingleFileAction : std::uint8_t { open_with, preview };

struct SingleActionRequest {
  ActionTarget target;
  SingleFileAction action = SingleFileAction::open_with;
  // Present only for the preview of a member of a compressed file.
  std::optional<std::string> preview_label;
  std::uint64_t preview_size = 0;
  std::int64_t preview_mtime = 0;
  ActionContext context;
  // Opens the preview window (the window's OpenPreview events).
  std::function<void(PreviewOpen)> open_preview;
  // Asks the window for a frame once the action is done.
  std::function<void()> repaint;
};

// "Open with..." opens the file with the desktop's default program, as "Open"
// does (falling back to the compressed file for a RAR member); "Preview
// file" never falls back and never opens a program.
void single_file_action_thread(SingleActionRequest request);

}  // namespace nv
