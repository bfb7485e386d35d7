#pragma once
// The setup window "What should Nelvo Find index?": a window floating inside
// the main window, drawn every frame from its IndexChoice (setup_model.h).
//
// It offers the user folder or its standard subfolders, the mounted drives,
// other folders (typed, or chosen with the desktop's folder chooser), the
// servers, the four "Leave out" presets and compressed files. The first-run
// window has no close button and no Cancel: it can only be left with "Start
// indexing". Opened from Tools it has a close button, "Apply" and "Cancel".
// The confirm button is disabled while nothing is chosen.
//
// "Browse folders..." asks the chooser and lets frames go on; its answer is
// taken on a later frame. A choice that is dropped (confirmed, cancelled,
// closed) drops a pending answer with it.
//
// Thread safety: GUI thread, inside a frame.

#include "ui/dialogs/folder_list/folder_browse.h"
#include "ui/dialogs/servers/server_dialog.h"
#include "ui/dialogs/setup/setup_model.h"

namespace nv {

// Draws the window for one frame and says whether it stays open, was
// cancelled or was confirmed (with the record of apply_index_choice).
SetupResult show_setup_window(IndexChoice& choice, const BrowseHost& browse, const ServerListDrawContext& servers);

}  // namespace nv
