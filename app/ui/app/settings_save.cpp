/*
 * Writes a copy of the settings under a shared lock and reports a failed write as a notice.
 */
#include "ui/app/settings_save.h"

#include "core/settings/settings_file.h"
#include "ui/i18n/tr.h"

namespace nv {

void startup_settings_save_thread(SettingsSaveInputs in) {
  std::lock_guard guard(*in.lock);
  // Read under the lock, so a generation raised while this thread waited still stops the write.
  if (in.generation->load() != 0) return;
  if (auto saved = save_settings(in.settings); !saved) {
    in.events.notice(tr_format("Could not save preferences: {e}", {{"e", saved.error().message()}}));
  }
}

}  // namespace nv
