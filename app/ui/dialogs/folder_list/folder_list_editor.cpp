/*
 * Runs one frame of a folder list: takes a waiting chooser answer, draws the widget from the
 * resulting state, then applies the input it reports through the edit functions.
 */
#include "ui/dialogs/folder_list/folder_list_editor.h"

#include "ui/i18n/tr.h"
#include "ui/widgets/list_editor.h"

namespace nv {

void folder_list_editor(const char* id, FolderListRefs& list, std::string& entry, std::string_view hint,
                        const BrowseHost& host, std::optional<FolderBrowse>& browse) {
  // Taken before the rows are built, so a chosen folder shows in this same frame.
  if (auto answer = take_folder_browse(browse, id)) folder_list_take_chosen(list, *answer);

  const std::vector<std::string> rows = folder_list_display(list.items);
  ListEditorView view;
  view.rows = rows;
  view.selection = list.selection;
  view.hint = tr(hint);
  view.note = list.message;
  view.browse_enabled = folder_browse_enabled(host, browse);
  view.browse_blocked = tr(folder_browse_blocked_reason(host, browse));
  const ListEditorInput input = list_editor(id, view, entry);

  // Stored ahead of "Remove", which works on the selection.
  if (input.clicked_row) list.selection = input.clicked_row;
  if (input.add) folder_list_add_entry(list, entry);
  if (input.browse) start_folder_browse(browse, host, id);
  if (input.remove) folder_list_remove(list);
}

}  // namespace nv
