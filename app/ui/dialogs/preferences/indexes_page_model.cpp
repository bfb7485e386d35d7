/*
 * Keeps the drive, folder and cached-text rules of the page apart from drawing, so they work on
 * plain settings. The drive functions share one case-blind comparison against `skip_drives`, so
 * ticking a box and listing the covering drives cannot disagree. The cache fills its values on
 * demand and holds them in optionals, where empty means not yet computed.
 */
#include "ui/dialogs/preferences/indexes_page_model.h"

#include <algorithm>

#include "core/base/text.h"
#include "core/base/user_folders.h"
#include "core/scan/memory_limit.h"
#include "core/settings/index_sources.h"
#include "ui/dialogs/folder_list/folder_list_edit.h"
#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"

namespace nv {

std::vector<std::string> covering_drives(const Settings& settings, std::span<const std::string> drives) {
  std::vector<std::string> covering;
  if (!settings.all_fixed_drives) return covering;
  for (const std::string& drive : drives) {
    if (drive_ticked(settings, drive)) covering.push_back(drive);
  }
  return covering;
}

bool drive_ticked(const Settings& settings, std::string_view drive) {
  return std::none_of(settings.skip_drives.begin(), settings.skip_drives.end(),
                      [&](const std::string& skipped) { return iequals_ascii(skipped, drive); });
}

void set_drive_ticked(Settings& settings, std::string_view drive, bool ticked) {
  // Removing first keeps at most one entry per drive: with "C:" and "c:" listed, unticking "C:"
  // drops both and appends one.
  std::erase_if(settings.skip_drives, [&](const std::string& skipped) { return iequals_ascii(skipped, drive); });
  if (!ticked) settings.skip_drives.emplace_back(drive);
}

void take_index_folder_choice(Settings& settings, std::string& error, const ChooserAnswer& answer) {
  switch (answer.outcome) {
    case ChooserOutcome::cancelled:
      return;
    case ChooserOutcome::unavailable:
      error = answer.message;
      return;
    case ChooserOutcome::chosen:
      // A refusal returns before the assignment, so the previous folder survives next to the new
      // error.
      if (auto refusal = folder_text_refusal(answer.path, /*list_item=*/false)) {
        error = std::move(*refusal);
        return;
      }
      error.clear();
      settings.index_folder = answer.path;
      return;
  }
}

const std::string& IndexesPageCache::index_file_note(const Settings& settings) {
  const std::uint8_t language = ui_language_byte();
  // An empty `note_for_` forces the first computation even when `index_folder` is itself empty,
  // which a plain string comparison would miss.
  if (!note_for_ || *note_for_ != settings.index_folder || note_language_ != language) {
    note_for_ = settings.index_folder;
    note_language_ = language;
    note_ = tr_format("Index file: {path}", {{"path", isolate_ltr(index_file_path(settings))}});
    ++note_computations_;
  }
  return note_;
}

const std::string& IndexesPageCache::settings_folder() {
  if (!settings_folder_) settings_folder_ = settings_dir();
  return *settings_folder_;
}

std::uint64_t IndexesPageCache::automatic_memory_mb() {
  // Integer division drops any part of a MiB.
  if (!automatic_mb_) automatic_mb_ = default_index_memory_limit() / kMiB;
  return *automatic_mb_;
}

const std::string& IndexesPageCache::automatic_memory_note() {
  const std::uint8_t language = ui_language_byte();
  // A language change only formats the text again; the number stays the one cached by
  // automatic_memory_mb().
  if (memory_note_language_ != language) {
    memory_note_language_ = language;
    memory_note_ = tr_format("Automatic now: {mb} MB. A scan stops at the limit and keeps what it has indexed.",
                             {{"mb", std::to_string(automatic_memory_mb())}});
  }
  return memory_note_;
}

}  // namespace nv
