#pragma once
// The drawing of the server list and of the server form, for the two windows
// that own a server list (the Preferences window's Indexes page and the setup
// window). The logic lives in server_form_model.h; this only draws it and
// turns clicks into its calls.
//
// Each frame the owner:
//   1. draws its own window, calling draw_server_list() where the list goes
//      (inside its current window or child);
//   2. after its window's End(), calls server_dialog() with the same owner:
//      the form, when open, floats as a window of its own in the same frame.
//
//   ServerListOwner owner{settings.servers, form, notice, pending};
//   ServerListDrawContext context{chooser, parent_window, repaint, {}};
//   ... Begin(...); draw_server_list(owner, context); End();
//   server_dialog(owner, context);
//
// When the owner applies its settings it calls store_pending_secrets() first;
// when it is cancelled or closed it drops the form and clears `pending` (both
// wipe the typed secrets).
//
// Thread safety: GUI thread, inside a frame of the owner's ImGui context.

#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/actions/file_chooser.h"
#include "ui/dialogs/servers/server_form_model.h"

namespace nv {

// What the list and the form need from the window that draws them.
struct ServerListDrawContext {
  FileChooser* chooser = nullptr;   // "Browse..." for the key file; null: unavailable
  std::string parent_window;        // the chooser's parent ("x11:..."), may be empty
  std::function<void()> repaint;    // asks for a frame (a test's or the chooser's answer)
  // The connection test; members left empty take the real ones
  // (test_server_connection on a thread of its own, `repaint`).
  ServerTestHooks test_hooks;
  // Told where each control was drawn this frame, by name ("add_server",
  // "remove:1", "edit:1", "protocol:FTPS", "host", "port", "user", "folder",
  // "sign_in:1", "key_file", "browse", "secret", "test", "trust", "save",
  // "cancel"): tests click and type through it. May be empty.
  std::function<void(std::string_view name, ImVec2 min, ImVec2 max)> on_control;
};

// The server list panel, drawn inside the caller's current window: the
// title, one row per server (✕ remove, ✎ edit, its path text and, in small
// text, its last listing error), "Add server..." (disabled while the form is
// open), the fixed note and the owner's notice. A removal is applied at once;
// edit and add open the owner's form when it is closed.
void draw_server_list(ServerListOwner& owner, const ServerListDrawContext& context);

// The server form, when the owner's form is open: takes a finished test's or
// chooser's answer, draws the form as a floating window, and applies its
// buttons (Save puts the record into the owner's list; Save, Cancel and the
// close button close the form). Does nothing while the form is closed.
// Call it every frame, after the owner's own window.
void server_dialog(ServerListOwner& owner, const ServerListDrawContext& context);

}  // namespace nv
