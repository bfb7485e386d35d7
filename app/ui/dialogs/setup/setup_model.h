#pragma once
// The setup window's state ("What should Nelvo Find index?") and the plain
// steps behind it: building the working copy from the settings in force,
// adding a typed or chosen folder with the covering rules, and turning the
// copy back into a whole Settings record.
//
// The window edits an `IndexChoice`, never the settings in force: the user
// folder and its standard subfolders, the mounted drives offered, the other
// folders, and a copy of the settings whose presets, compressed-file switch
// and server list the window edits in place. `apply_index_choice` builds the
// record that the confirm button hands to the frame update.
//
// Folder texts are compared byte for byte once trimmed (white space, then the
// trailing "/", never the first character); drive names in skip_drives are
// compared without regard to ASCII case, as the scan does.
//
// Plain data and pure functions (the user folders are passed in, so nothing
// here reads the environment or the disk but `home_with_user_folders()` in
// the convenience overload). GUI thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan/roots.h"
#include "core/settings/settings.h"
#include "ui/dialogs/folder_list/folder_browse.h"
#include "ui/dialogs/servers/server_form_model.h"

namespace nv {

// A path offered with a box.
struct ChoiceEntry {
  std::string path;
  bool ticked = false;

  bool operator==(const ChoiceEntry&) const = default;
};

struct IndexChoice {
  std::optional<ServerForm> server_form_state;  // the server form opened from this window's list
  std::string user_folder;                      // HOME trimmed; empty when HOME is not set
  std::vector<ChoiceEntry> user_subfolders;     // existing standard subfolders, in their fixed order
  std::vector<ChoiceEntry> drives;              // mounted drives offered, in the order given
  std::vector<std::string> other_folders;       // trimmed, in settings order
  std::string folder_field;                     // the folder entry field
  std::string message;                          // outcome of the last folder addition
  Settings settings;                            // copy of the settings in force; presets and servers edited here
  std::string server_notice;                    // shown below the server list
  PendingSecrets pending_secrets;               // secrets typed in the server form, stored on confirm
  std::optional<FolderBrowse> browse;           // "Browse folders..." waiting for its answer
  bool first_run = false;                       // opened at start-up because there was no settings file
  bool whole_user_folder = false;               // "My whole user folder" is ticked
};

// What the window gives each frame: still open, cancelled (the close button
// or "Cancel"), or done with the whole record to apply.
struct SetupResult {
  enum class Kind : std::uint8_t { still_open, cancelled, done };
  Kind kind = Kind::still_open;
  Settings settings;  // done: apply_index_choice of the choice
};

// The working copy for `settings` with `drives` offered. On the first run the
// whole user folder is ticked and every drive unticked; otherwise the boxes
// follow the settings (a drive is ticked when all_fixed_drives is on and the
// drive is not in skip_drives). `home` gives the user folder and those of its
// standard subfolders that exist.
IndexChoice index_choice_from_settings(const Settings& settings, std::vector<std::string> drives, bool first_run,
                                       const HomeAndUserFolders& home);
// The same with this process's HOME and the folders that exist now.
IndexChoice index_choice_from_settings(const Settings& settings, std::vector<std::string> drives, bool first_run);

// The whole record the choice stands for: the copy of the settings with the
// drives and folders filled in. Folders inside a ticked drive or inside an
// earlier folder are dropped. skip_drives keeps its entries for drives the
// window did not offer (a drive skipped earlier and unplugged now stays
// skipped when it comes back), then names every unticked drive while any
// drive is ticked. Changes nothing in the choice.
Settings apply_index_choice(const IndexChoice& choice);

// Whether `record` (as apply_index_choice built it) names nothing to index:
// no drives, no folder, no server. The confirm button is disabled then.
bool nothing_chosen(const Settings& record);

// Adds `folder` (trimmed) to the other folders unless a ticked drive, the
// ticked user folder or subfolders, or a listed folder covers it; listed
// folders inside it are taken out. `message` becomes the outcome text (empty
// when simply added). An empty text changes nothing. A text the settings file
// could not keep (not UTF-8, "|", a line break) is refused: false, and the
// reason is the message.
bool add_folder_to_choice(IndexChoice& choice, std::string_view folder);

// Removes the other folder at `index` (nothing when out of range) and empties
// the message.
void remove_other_folder(IndexChoice& choice, std::size_t index);

// "Index all drives" (true) and "None" (false).
void tick_all_drives(IndexChoice& choice, bool ticked);

// The field name of "Browse folders..." in `browse`.
inline constexpr std::string_view kSetupFolderField = "setup_folder";

// The answer of "Browse folders..." once it has come: a chosen folder goes to
// add_folder_to_choice (the entry field keeps its text), a cancel changes
// nothing, an unavailable chooser's reason becomes the message.
void take_setup_browse_answer(IndexChoice& choice);

// The label of a user subfolder: the last component of `path` ("/" or "\"
// separated, trailing separators ignored), translated when it is one of the
// standard folder names (ASCII case ignored).
std::string folder_display_name(std::string_view path);

// Tools > What to Index...: what Apply installs. The fields this window edits
// (drives, folders, servers, the four presets, compressed files) come from
// `chosen`; every other field keeps the value in force now, so a change made
// elsewhere while the window was open (an exclusion from the results, pause,
// the View menu) is not undone.
Settings rebase_index_choice(const Settings& chosen, const Settings& current);

}  // namespace nv
