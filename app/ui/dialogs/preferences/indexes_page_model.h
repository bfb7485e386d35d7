#pragma once
// The Indexes page's rules as plain functions: which drives cover the Folders
// list, the drive boxes, the index folder's "Browse..." and "Default", and the
// values the page shows that cost a file read or the environment, cached so
// that a frame does not pay for them again.
//
// Pure functions and plain data (the cache fills itself from the system on
// first use); GUI thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/actions/file_chooser.h"
#include "core/settings/settings.h"

namespace nv {

// The local drives that index anyway: those not in `skip_drives` (ASCII case
// ignored), in the order given; none while `all_fixed_drives` is off. A
// folder on one of them is not added to the Folders list again.
std::vector<std::string> covering_drives(const Settings& settings, std::span<const std::string> drives);

// A drive's box: ticked when no entry of `skip_drives` equals it (ASCII case
// ignored).
bool drive_ticked(const Settings& settings, std::string_view drive);

// The box toggled to `ticked`: every entry equal to the drive (ASCII case
// ignored) goes; unticked, the drive's text is appended.
void set_drive_ticked(Settings& settings, std::string_view drive, bool ticked);

// "Browse..." of the database location answered: a chosen folder replaces
// `index_folder` as chosen (nothing trimmed). A path the settings file could
// not keep (not UTF-8, a line break) is refused: `index_folder` stays and the
// reason goes to `error`. A cancel changes nothing; an unavailable chooser
// puts its message into `error`. Any other answer empties `error`.
void take_index_folder_choice(Settings& settings, std::string& error, const ChooserAnswer& answer);

// Values the page shows, each computed once per opening of the window or once
// per text of the database field.
class IndexesPageCache {
 public:
  // "Index file: {path}" for the field's text; recomputed only when the text
  // or the interface language changed.
  const std::string& index_file_note(const Settings& settings);
  // The database field's hint: the settings folder.
  const std::string& settings_folder();
  // The automatic memory limit in whole MiB.
  std::uint64_t automatic_memory_mb();
  // "Automatic now: {mb} MB. ..." in the interface language.
  const std::string& automatic_memory_note();

  // How often the index file note was computed (for tests).
  std::size_t note_computations() const { return note_computations_; }

 private:
  std::optional<std::string> note_for_;  // the index_folder text the note was made for
  std::uint8_t note_language_ = 0;
  std::string note_;
  std::optional<std::string> settings_folder_;
  std::optional<std::uint64_t> automatic_mb_;
  std::optional<std::uint8_t> memory_note_language_;
  std::string memory_note_;
  std::size_t note_computations_ = 0;
};

}  // namespace nv
