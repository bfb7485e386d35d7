/*
 * Saves a copy of the settings unless a newer save has been asked for, and turns a failure or
 * left-out values into a notice. Both thread bodies share one routine and differ only in the
 * generation they expect.
 */
#include "ui/indexing/settings_save.h"

#include "core/base/text.h"
#include "core/settings/settings_file.h"

#include <string>
#include <vector>
#include "ui/i18n/tr.h"

namespace nv {

namespace {

// Writes the copy while the counter still holds `own`.
void save_if_newest(const SettingsSaveInputs& in, std::uint64_t own) {
  // The counter is read under the lock, so a save that waited checks again when its turn comes:
  // with the counter at 5, the saves started as 3 and 4 return without writing.
  std::lock_guard guard(*in.lock);
  if (in.generation->load() != own) return;
  auto saved = save_settings(in.settings);
  if (!saved) {
    in.events.notice(tr_format("Could not save preferences: {e}", {{"e", saved.error().message()}}));
  } else if (!saved->empty()) {
    in.events.notice(left_out_notice(*saved));
  }
}

}  // namespace

std::string left_out_notice(const std::vector<LeftOutValue>& left_out) {
  std::string values;
  for (const LeftOutValue& v : left_out) {
    if (!values.empty()) values += ", ";
    // The status line is one line.
    values += v.key + ": " + isolate_ltr(replace_all(replace_all(v.value, "\r", " "), "\n", " "));
  }
  return tr_format("Not saved in the settings file, since it would not read back as it is: {values}",
                   {{"values", values}});
}

void save_preferences_thread(SettingsSaveInputs in, std::uint64_t own) { save_if_newest(in, own); }

void startup_settings_save_thread(SettingsSaveInputs in) { save_if_newest(in, 0); }

}  // namespace nv
