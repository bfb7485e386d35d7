#pragma once
// The list editor: a framed list of folder texts in which one row can be
// selected, an entry field, and the buttons "Add", "Browse folders..." and
// "Remove" (enabled only while a row is selected).
//
// It only draws and reports: what was clicked, whether "Add" or Enter in the
// field asked to add the entry, whether "Browse folders..." or "Remove" was
// pressed. It opens no chooser and changes no list; the caller decides what
// a press means (ui/dialogs/folder_list). The entry text is edited in place.
//
//   const ListEditorInput input = list_editor("folders", view, entry);
//
// Rows are laid out as paths and shortened with "…" to the frame's width;
// hovering a row shows the whole text. An empty list shows "(none)".
//
// Thread safety: GUI thread, inside a frame.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nv {

struct ListEditorView {
  std::span<const std::string> rows;      // the text each row shows, in order
  std::optional<std::size_t> selection;   // the selected row
  std::string_view hint;                  // the entry's hint, translated
  std::string_view note;                  // shown as a note below the buttons; empty: none
  bool browse_enabled = true;             // false while a chooser is open or none exists
  std::string_view browse_blocked;        // why "Browse folders..." is off, translated; empty: none
};

struct ListEditorInput {
  std::optional<std::size_t> clicked_row;  // a row was clicked
  bool add = false;                        // "Add", or Enter in the entry field
  bool browse = false;                     // "Browse folders..."
  bool remove = false;                     // "Remove" (only offered while a row is selected)
};

// The editor `id` for one frame. The entry field's identifier is `id`
// followed by "_new".
ListEditorInput list_editor(const char* id, const ListEditorView& view, std::string& entry);

}  // namespace nv
