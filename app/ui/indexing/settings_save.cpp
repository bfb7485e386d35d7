#include "ui/indexing/settings_save.h"

#include "core/settings/settings_file.h"
#include "ui/i18n/tr.h"

namespace nv {

namespace {

// Writes the copy while the counter still holds `own`.
void save_if_newest(const SettingsSaveInputs& in, std::uint64_t own) {
  std::lock_guard guard(*in.lock);
  if (in.generation->load() != own) return;
  if (auto saved = save_settings(in.settings); !saved) {
    in.events.notice(tr_format("Could not save preferences: {e}", {{"e", saved.error().message()}}));
  }
}

}  // namespace

void save_preferences_thread(SettingsSaveInputs in, std::uint64_t own) { save_if_newest(in, own); }

void startup_settings_save_thread(SettingsSaveInputs in) { save_if_newest(in, 0); }

}  // namespace nv
