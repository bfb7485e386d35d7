#pragma once
// What every page of the Preferences window gets from the window each frame:
// the desktop's chooser for its Browse buttons, the window's one pending
// folder chooser, and the local drives.
//
// The pending chooser lives in the window's state (`browse`), not in a page:
// while it is set, every Browse button of every page is disabled, and its
// answer goes only to the field that asked (folder_browse.h). The window's
// state going (OK, Cancel, the close button, an opener that replaces it)
// drops the request and with it the answer.
//
// GUI thread, inside a frame.

#include <optional>
#include <span>
#include <string>

#include "ui/dialogs/folder_list/folder_browse.h"

namespace nv {

struct PageContext {
  BrowseHost host;                      // the chooser, the parent window, the repaint request
  std::optional<FolderBrowse>& browse;  // the window's pending chooser; set: Browse buttons disabled
  std::span<const std::string> local_drives;  // mount points of the local disks, as last read
};

}  // namespace nv
