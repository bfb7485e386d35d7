#pragma once
// The Indexes page of the Preferences window: the start-up check, the folder
// of the index file, the local drives, the memory limit, the extra folders,
// the servers and compressed files. It edits the window's copy of the
// settings; nothing takes effect before Apply or OK.
//
// The page's own state lives in `IndexesPageState`, held by the window's
// state and dropped with it: the Folders list's selection, entry text and
// outcome message, the server form opened from the server list with its
// notice and the secrets it saved (stored by the window on Apply and OK with
// store_pending_secrets, wiped on Cancel), and a few values cached for the
// window's opening.
//
// GUI thread, inside a frame.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "ui/dialogs/preferences/indexes_page_model.h"
#include "ui/dialogs/preferences/pages_common.h"
#include "ui/dialogs/servers/server_form_model.h"

namespace nv {

struct IndexesPageState {
  std::optional<std::size_t> folder_selection;  // row of the Folders list; none when opened
  std::string folder_field;                     // the Folders list's entry text
  std::string message;                          // outcome of the last addition; empty: none
  std::optional<ServerForm> server_form;        // the Add/Edit server form; empty: closed
  std::string server_notice;                    // shown below the server list
  PendingSecrets pending_secrets;               // secrets of saved servers, until Apply or OK
  std::string index_folder_error;               // why the last "Browse..." was refused; empty: none
  IndexesPageCache cache;                       // the index file note, settings folder, automatic limit
};

// What the page asks of the window.
struct IndexesPageResult {
  bool show_exclusions = false;  // the "Exclusions" link: switch to the Exclusions page
};

// The server list's view of the page state over the edited settings, for the
// server list and the server form window drawn after the Preferences window.
ServerListOwner indexes_server_owner(IndexesPageState& page, Settings& edited);

// The server form opened from the page's server list, as a window of its
// own: the Preferences window calls it every frame after its own End(), so
// that Save edits `edited`. Does nothing while the form is closed.
void draw_indexes_server_form(IndexesPageState& page, Settings& edited, const PageContext& context);

// Draws the page for one frame, editing `edited` and `page` in place.
IndexesPageResult draw_indexes_page(IndexesPageState& page, Settings& edited, const PageContext& context);

}  // namespace nv
