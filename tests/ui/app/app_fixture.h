#pragma once
// A real application object without a display: HOME and XDG_CONFIG_HOME in a
// fresh temporary folder, a settings file naming one small folder to index
// (no drives), and the frame's logic steps driven with a made-up clock while
// the real workers run.

#include <stdlib.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "core/settings/settings_file.h"
#include "ui/app/build_app.h"
#include "ui/app/worker_events.h"
#include "ui/i18n/language.h"
#include "ui/state/fake_host.h"
#include "ui/state/main_app.h"

namespace nv::test {

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories(home());
    fs::create_directories(config());
    fs::create_directories(tree());
    setenv("HOME", home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config().c_str(), 1);
    setenv("NV_NO_SPLASH", "1", 1);
    set_ui_language(UiLanguage::english);
    // The workers stamp the check history with the real time: a made-up Unix
    // time before it would make every source look due for a check.
    host.unix_clock = static_cast<std::int64_t>(::time(nullptr));
  }
  void TearDown() override {
    app.reset();
    set_ui_language(UiLanguage::automatic);
  }

  std::string home() const { return temp_ / "home"; }
  std::string config() const { return temp_ / "config"; }
  std::string tree() const { return temp_ / "tree"; }
  std::string settings_folder() const { return config() + "/NelvoFind"; }
  std::string index_bin() const { return settings_folder() + "/index.bin"; }

  void add_file(const std::string& relative, const std::string& text = "x") {
    const std::filesystem::path p = std::filesystem::path(tree()) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }

  // The settings file: no drives, the tree as the one folder to index, and
  // the temporary folder (where the tree lies) not excluded.
  Settings tree_settings() const {
    Settings s = default_settings();
    s.all_fixed_drives = false;
    s.folders = {tree()};
    s.preset_notice_pending = false;
    s.preset_temporary = false;  // the tree lies in the temporary folder
    return s;
  }
  void write_settings_file(const Settings& s) { ASSERT_TRUE(save_settings(s).has_value()); }

  void build(AppStart start = {}) {
    app = build_app(start, AppToolkit{nullptr, {}, host.clock});
  }

  // An application object whose loader has answered with nothing to index
  // (the settings name no folder) and no search pending.
  void build_idle() {
    Settings s = tree_settings();
    s.folders.clear();
    write_settings_file(s);
    build();
    ASSERT_TRUE(frames_until([&] {
      return loader_answered(app->channels) && !app->jobs.index_job && !search_pending(app->search);
    }));
    host.forget();
  }

  // Runs the frame's worker step until `done` holds (or 20 s pass).
  bool frames_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
      handle_worker_events(*app, host);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      host.advance(std::chrono::milliseconds(5));
    }
    return false;
  }

  // Runs frames until the window is at rest: the saved index answered, no
  // index job, change check, search, live start or exclusion update running
  // or waiting.
  bool frames_until_settled() {
    return frames_until([&] {
      return loader_answered(app->channels) && !app->jobs.index_job && !app->jobs.check_job &&
             !search_pending(app->search) && !app->channels.live_status && !app->window.exclusion_update_running &&
             !app->window.pending_exclusion_update;
    });
  }

  // Runs frames until the change check that the end of an index job asks for
  // has started and ended, so that it cannot end in the middle of what a test
  // looks at (its notice replaces others, it holds the save lock meanwhile).
  bool frames_until_checked() {
    return frames_until([&] {
      return !app->jobs.live_worker->full_check_requested.load() && !app->jobs.check_job;
    });
  }

  nv::testing::TempDir temp_{"nvfind-app"};
  FakeHost host;
  std::unique_ptr<MainApp> app;
};

}  // namespace nv::test
