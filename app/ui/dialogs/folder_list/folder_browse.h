#pragma once
// A folder chooser asked from a dialog's Browse button, kept in the dialog's
// state while frames go on.
//
// One dialog window holds at most one `FolderBrowse` (an optional slot in its
// state). While it is set the dialog's Browse buttons are disabled, so one
// answer can only ever belong to one field: the field named in `field`. The
// answer is taken only by that field (`take_folder_browse` with another name
// gives nothing and leaves it waiting). Dropping the slot, which happens
// with the dialog's state (OK, Cancel, the close button, an opener that
// replaces the state), closes the chooser and drops its answer unseen.
//
// GUI thread; the chooser's own thread only stores the answer and asks for a
// frame.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/actions/file_chooser.h"

namespace nv {

// What a dialog needs to ask the desktop's chooser.
struct BrowseHost {
  FileChooser* chooser = nullptr;  // null: Browse buttons are disabled
  std::string parent_window;       // "x11:..." of the main window, or empty
  std::function<void()> repaint;   // asks for a frame once the answer is stored
};

struct FolderBrowse {
  std::shared_ptr<ChooserRequest> request;
  std::string field;  // the field that asked
};

// Whether a Browse button may be pressed: a chooser exists and none is open.
bool folder_browse_enabled(const BrowseHost& host, const std::optional<FolderBrowse>& slot);

// Why a Browse button is off (untranslated): the desktop's chooser is
// missing, or a chooser is open already. Empty while it may be pressed.
std::string_view folder_browse_blocked_reason(const BrowseHost& host, const std::optional<FolderBrowse>& slot);

// Opens the folder chooser titled "Choose a folder" for `field` and keeps the
// request in `slot`. Does nothing (false) while the buttons are disabled.
bool start_folder_browse(std::optional<FolderBrowse>& slot, const BrowseHost& host, std::string field);

// The answer for `field` once it has arrived: the slot is emptied and the
// answer returned. Nothing while it is pending or when another field asked.
std::optional<ChooserAnswer> take_folder_browse(std::optional<FolderBrowse>& slot, std::string_view field);

}  // namespace nv
