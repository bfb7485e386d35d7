#pragma once
// The application object's windows, dialogs and notices: the state of every
// dialog (each dialog's model lives in its folder under ui/dialogs/; an empty
// slot is a closed dialog), the About windows, the View switches, the notices
// and offers of the status area, the splash, the icon, the title last sent,
// and the screenshot mode of this run.
//
// Plain data; GUI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "kit/splash/splash_screen.h"
#include "ui/dialogs/advanced_search/advanced_search_model.h"
#include "ui/dialogs/preferences/preferences_model.h"
#include "ui/dialogs/preview/preview_window.h"
#include "ui/dialogs/setup/setup_model.h"
#include "ui/shell/run_loop.h"
#include "ui/shell/screenshot.h"
#include "ui/state/app_host.h"
#include "ui/state/exclusion_confirm.h"
#include "ui/state/results_state.h"
#include "ui/state/screen_samples.h"

namespace nv {

// The offer to undo the last exclusion ("Excluded {what}" with its Undo
// button) until its deadline, 10 s after the exclusion was applied.
struct UndoOffer {
  Settings before;  // the settings around the exclusion
  Settings after;
  std::string what;  // the excluded texts
  std::optional<ProjectionSnapshot> snapshot;  // the rows shown before the exclusion hid some
  Instant deadline;
};

struct WindowState {
  std::optional<PreferencesState> preferences;
  AdvancedSearchState advanced_search;
  std::optional<IndexChoice> setup_dialog;
  // While the first-run setup waits nothing is indexed, checked or watched.
  bool first_run_setup_open() const { return setup_dialog && setup_dialog->first_run; }
  std::optional<PreviewWindow> preview_state;
  std::optional<ExclusionConfirm> exclusion_confirm;
  bool about_open = false;
  bool licences_open = false;
  bool status_bar_visible = true;
  bool filters_visible = true;
  std::vector<std::string> mount_list;
  std::string notice;
  std::string dismissable_message;
  bool preset_banner = false;
  std::optional<UndoOffer> undo_offer;
  // Active exclusion rules of the settings (status bar); none until counted
  // after the last change of the settings.
  std::optional<std::uint64_t> exclusion_count;
  std::optional<Settings> pending_exclusion_update;
  bool exclusion_update_running = false;
  bool index_requested = false;
  std::optional<kit::SplashScreen> splash;
  Instant splash_started;
  std::optional<Texture> icon_texture;
  std::string sent_title;
  std::string show_target;
  std::optional<ScreenshotStep> screenshot;  // screenshot mode: path, frames drawn, requested
  std::unique_ptr<ScreenSamples> samples;    // --show samples for screenshots
};

}  // namespace nv
