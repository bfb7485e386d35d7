#pragma once
// The edits of a folder list (the Folders list of the Indexes page, the
// "Exclude folders" list of the Exclusions page, the setup window's other
// folders) as plain functions over the caller's data: the list editor widget
// only draws and reports what was pressed; these decide what it means.
//
// Two modes:
//   - folder mode (`covering` set): additions go through add_folder_to_list
//     with the covering drives, and `message` becomes the outcome text of
//     add_index_folder;
//   - plain mode: a value is appended unless an item equals it without regard
//     to ASCII case; nothing is reported.
// In both modes a text that the settings file could not keep (bytes that are
// not UTF-8, "|", a line break) is refused before anything is added, and the
// reason goes to `message`: otherwise the folder would be dropped when the
// settings are written, or a chosen path would come back as another folder.
//
// GUI thread (no state of their own; pure but for `tr`).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/actions/file_chooser.h"
#include "core/settings/folder_list.h"

namespace nv {

// What an edit works on, all owned by the caller's state.
struct FolderListRefs {
  std::vector<std::string>& items;
  std::optional<std::size_t>& selection;
  std::string& message;  // outcome or refusal shown below the list; empty: none
  const std::vector<std::string>* covering = nullptr;  // folder mode when set
};

// The value "Add" takes from the entry: the entry trimmed of white space,
// and when its first character is "/" without its trailing "/" (never the
// first one). Nothing for a blank entry.
std::optional<std::string> entry_folder_value(std::string_view entry);

// The value of a folder chosen in the desktop's chooser: trimmed, without its
// trailing "/" (never the first one).
std::string chosen_folder_value(std::string_view path);

// The translated reason the settings file could not keep `text` as it is, or
// nothing when it can: bytes that are not UTF-8, a line break, and for a list
// item (`list_item`) a "|", which separates the items of a list.
std::optional<std::string> folder_text_refusal(std::string_view text, bool list_item);

// The text reporting an addition to the Folders list; empty for a plain
// addition. {place} is `folder`, {by} the covering folder, {inner} the
// removed ones, each as the exclusion editors show it and isolated from the
// sentence's direction.
std::string add_index_folder(const AddFolderOutcome& outcome, std::string_view folder);

// Adds `folder` by the list's mode (see above). A refused text changes
// nothing but the message. True when the items changed.
bool prefs_folder_add(FolderListRefs& list, std::string folder);

// "Add" or Enter: a blank entry does nothing and keeps its blanks; otherwise
// the entry's value is added and the entry emptied. A refused text stays in
// the entry so that it can be corrected.
void folder_list_add_entry(FolderListRefs& list, std::string& entry);

// The chooser's answer: a chosen folder is added (the entry is not touched),
// a cancel changes nothing, an unavailable chooser's message goes to
// `message`.
void folder_list_take_chosen(FolderListRefs& list, const ChooserAnswer& answer);

// "Remove": in folder mode the message is emptied (in plain mode a refusal
// shown is emptied too); the selection is taken, and when it names a row
// that exists, that item goes.
void folder_list_remove(FolderListRefs& list);

// The text each row shows (rule_display_text of the item).
std::vector<std::string> folder_list_display(const std::vector<std::string>& items);

}  // namespace nv
