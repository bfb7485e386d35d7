#pragma once
// Writing NelvoFind.ini in the background. Every save takes the settings-save
// lock, and a save writes only while no newer save was asked for since it was
// started (the settings-save generation), so of several quick changes only
// the newest settings reach the file.
//
// Threads: the bodies run on their own threads with a copy of the settings.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "core/settings/settings_file.h"
#include "ui/state/app_event.h"

namespace nv {

struct SettingsSaveInputs {
  Settings settings;  // a copy
  EventSender events;
  std::shared_ptr<std::mutex> lock;
  std::shared_ptr<std::atomic<std::uint64_t>> generation;
};

// The save after a change of the settings (apply_settings), started with the
// generation `own` it raised the counter to: it writes only while the counter
// still holds `own`, so of several quick changes only the newest reaches the
// file. A failure is the notice "Could not save preferences: {e}"; a value
// the file could not keep (write_settings left it out) is the notice of
// `left_out_notice`, so it does not vanish unseen at the next start.
void save_preferences_thread(SettingsSaveInputs in, std::uint64_t own);

// "Not saved in the settings file, since it would not read back as it is:
// {values}", each value with its key ("folders: /a|b").
std::string left_out_notice(const std::vector<LeftOutValue>& left_out);

// The save that construction asks for when loading changed the settings: it
// writes only while no change of the settings asked for a save since start-up
// (the generation is still 0). A failure is the notice "Could not save
// preferences: {e}".
void startup_settings_save_thread(SettingsSaveInputs in);

}  // namespace nv
