#pragma once
// The list editor over a folder list: draws the widget (ui/widgets/list_editor.h)
// and applies what was pressed through the edits of folder_list_edit.h.
// "Browse folders..." asks the desktop's chooser without waiting for it; its
// answer is taken in a later frame, by this list alone (the request is kept
// in the dialog's one `browse` slot under the list's identifier).
//
//   FolderListRefs list{settings.folders, state.folder_selection, state.message, &covering};
//   folder_list_editor("folders", list, state.folder_field, tr_key("/home/work"), host, state.browse);
//
// GUI thread, inside a frame.

#include <optional>
#include <string>
#include <string_view>

#include "ui/dialogs/folder_list/folder_browse.h"
#include "ui/dialogs/folder_list/folder_list_edit.h"

namespace nv {

// `hint` is the untranslated source text of the entry's hint.
void folder_list_editor(const char* id, FolderListRefs& list, std::string& entry, std::string_view hint,
                        const BrowseHost& host, std::optional<FolderBrowse>& browse);

}  // namespace nv
