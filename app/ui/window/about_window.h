#pragma once
// The About window and the "Open-source licences" window: two windows
// floating inside the main window. About shows the application icon, the
// product name, the version, the machine version and the tagline, and a
// button that opens the licence list; the list shows every open-source
// component of the build with its version and SPDX licence expression
// (licence_table.h), read from the built-in table in every frame.
//
// Each is drawn while its open flag is set; its close button clears it. The
// licence list can stay open after About is closed.
//
// Thread safety: GUI thread, inside a frame.

namespace nv {

// `icon`: the application icon's texture (an ImTextureID), null when the icon
// could not be made. The button sets `licences_open`.
void about_window(bool& about_open, bool& licences_open, void* icon);

void licences_window(bool& licences_open);

}  // namespace nv
