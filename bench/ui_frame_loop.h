#pragma once
// The window's run loop without a display, for the benchmarks of the window:
// the application object with a toolkit context of its own, whole frames of
// `update` built in memory (the real fonts loaded, no texture), and the wait
// the run loop does between frames: until a worker asks for a frame or a
// frame asked for a later one comes due.
//
// One thread: the benchmark's main thread drives every frame.

#include <imgui.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "bench/bench_common.h"
#include "core/settings/settings.h"
#include "ui/app/build_app.h"
#include "ui/app/frame_update.h"
#include "ui/state/app_host.h"
#include "ui/state/main_app.h"

namespace bench {

// A home and settings folder of one run's own under the temporary folder
// ("nvfind-{name}-bench-{pid}"), with HOME, XDG_CONFIG_HOME and NV_NO_SPLASH
// pointing the program at it. Returns the run's folder.
inline std::filesystem::path use_private_home(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("nvfind-" + name + "-bench-" + std::to_string(getpid()));
  fs::create_directories(dir / "home");
  setenv("HOME", (dir / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("NV_NO_SPLASH", "1", 1);
  return dir;
}

// Settings that index `folder` alone; the temporary-files preset is off,
// since benchmark trees usually lie in a temporary folder.
inline nv::Settings one_folder_settings(const std::string& folder) {
  nv::Settings settings = nv::default_settings();
  settings.all_fixed_drives = false;
  settings.folders = {folder};
  settings.preset_temporary = false;
  settings.preset_notice_pending = false;
  return settings;
}

// The run loop's side of the frames: when the next one is due.
class LoopHost : public nv::AppHost {
 public:
  nv::Instant now() const override { return nv::AppClock::now(); }
  std::int64_t unix_now() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
  void request_repaint() override { due = nv::AppClock::now(); }
  void request_repaint_after(std::chrono::nanoseconds delay) override {
    const nv::Instant at = nv::AppClock::now() + delay;
    if (!due || at < *due) due = at;
  }
  void set_clipboard_text(std::string_view) override {}
  void set_title(std::string_view) override {}
  bool close_requested() const override { return false; }
  void request_close() override {}
  void screenshot_frame(nv::ScreenshotStep&) override {}

  std::optional<nv::Instant> due;
};

struct HeadlessWindow {
  ImGuiContext* context = nullptr;
  std::atomic<bool> worker_asked{false};
  LoopHost host;
  std::unique_ptr<nv::MainApp> app;

  // One frame of the window; returns its time in ms.
  double frame() {
    const auto start = Clock::now();
    host.due.reset();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1000.0f, 640.0f);
    io.DeltaTime = 1.0f / 60.0f;
    if (!io.Fonts->IsBuilt()) {
      // What the renderer's backend does: build the atlas (no texture here).
      unsigned char* pixels = nullptr;
      int width = 0, height = 0;
      io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
      io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
    }
    ImGui::NewFrame();
    nv::update(*app, host);
    ImGui::Render();
    return ms_since(start);
  }

  // Waits as the run loop does until a worker or a timer asks for a frame,
  // or `limit` passes.
  void wait_for_frame(std::chrono::milliseconds limit = std::chrono::hours(1)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (worker_asked.exchange(false)) return;
      if (host.due && nv::AppClock::now() >= *host.due) return;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  // Builds the application object in a toolkit context of its own (over
  // `atlas` when given: the shared atlas, whose fonts the dialogs' titles
  // use) and draws frames until the saved index of `entries` entries is on
  // screen and the window is idle. Empty when it came up; else, after five
  // minutes, what it was still waiting for.
  std::string start_on_saved_index(std::uint64_t entries, ImFontAtlas* atlas = nullptr) {
    context = ImGui::CreateContext(atlas);
    ImGui::SetCurrentContext(context);
    ImGui::GetIO().IniFilename = nullptr;
    app = nv::build_app(nv::AppStart{}, nv::AppToolkit{context, [this] { worker_asked = true; }, nv::AppClock::now()});
    const auto give_up = Clock::now() + std::chrono::minutes(5);
    for (;;) {
      frame();
      const nv::MainApp& a = *app;
      if (nv::loader_answered(a.channels) && !nv::search_pending(a.search) && !a.jobs.index_job &&
          a.results.result_rows->size() >= entries - 1)
        return {};
      if (Clock::now() > give_up) {
        return "the saved index did not come up: loader answered " + std::to_string(nv::loader_answered(a.channels)) +
               ", search pending " + std::to_string(nv::search_pending(a.search)) + ", index job " +
               std::to_string(a.jobs.index_job.has_value()) + ", rows " +
               std::to_string(a.results.result_rows->size()) + ", notice \"" + a.window.notice + "\"";
      }
      wait_for_frame();
    }
  }
};

}  // namespace bench
