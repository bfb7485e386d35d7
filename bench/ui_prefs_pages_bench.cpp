// Preferences benchmark: the window's frame time with the Preferences window
// closed and with each of its pages open, over a saved index of 2,000,000
// entries whose every entry is listed in the results table.
//
//   ui_prefs_pages_bench [entries] [frames]
//
// Builds the application object with a toolkit context of its own (no
// display: frames are built in memory, the real fonts loaded), waits until
// the loaded index is on screen and the window idle, then draws `frames`
// whole frames (300 by default) closed, with General, Indexes and Exclusions
// open, and closed again, and prints the median and the 95th percentile of
// each. The goal: a page adds at most 1 ms to a frame. Build in Release.

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/saved_index_setup.h"
#include "bench/ui_frame_loop.h"
#include "ui/app/build_app.h"
#include "ui/app/frame_update.h"
#include "ui/dialogs/preferences/preferences_model.h"
#include "ui/shell/fonts.h"
#include "ui/state/main_app.h"

namespace {

using bench::Clock;

struct Times {
  double median = 0;
  double p95 = 0;
  int vertices = 0;  // drawn in the last frame: shows that the page was drawn
};

Times measure(bench::HeadlessWindow& w, int frames) {
  for (int i = 0; i < 10; ++i) w.frame();  // new areas settle, caches fill
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) ms.push_back(w.frame());
  std::sort(ms.begin(), ms.end());
  const ImDrawData* drawn = ImGui::GetDrawData();
  return Times{bench::median(ms), ms[static_cast<std::size_t>(0.95 * (ms.size() - 1))],
               drawn != nullptr ? drawn->TotalVtxCount : 0};
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t entries = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000000;
  const int frames = argc > 2 ? std::atoi(argv[2]) : 300;
  namespace fs = std::filesystem;
  const fs::path dir = bench::use_private_home("prefs-pages");
  const std::string root = (dir / "tree").string();
  fs::create_directories(root);

  nv::Settings settings = bench::one_folder_settings(root);
  settings.keep_history = false;
  bool ok = bench::write_saved_index(settings, root, entries);

  bench::HeadlessWindow w;
  if (ok) {
    // The dialogs' titles draw with the shared atlas's heading font.
    if (const std::string why = w.start_on_saved_index(entries, &nv::shared_font_atlas()); !why.empty())
      ok = bench::setup_failed("start", why);
  }
  if (ok) {
    std::printf("entries=%llu rows_shown=%zu frames=%d\n", static_cast<unsigned long long>(entries),
                w.app->results.result_rows->size(), frames);
    const Times closed = measure(w, frames);
    std::printf("%-11s median_ms=%.3f p95_ms=%.3f vertices=%d\n", "closed", closed.median, closed.p95,
                closed.vertices);
    const char* names[] = {"general", "indexes", "exclusions"};
    for (std::uint8_t tab = 0; tab < 3; ++tab) {
      w.app->window.preferences = nv::fresh_preferences(w.app->settings, tab);
      const Times open = measure(w, frames);
      std::printf("%-11s median_ms=%.3f p95_ms=%.3f vertices=%d added_median_ms=%.3f\n", names[tab], open.median,
                  open.p95, open.vertices, open.median - closed.median);
      w.app->window.preferences.reset();
    }
    const Times again = measure(w, frames);
    std::printf("%-11s median_ms=%.3f p95_ms=%.3f vertices=%d\n", "closed", again.median, again.p95,
                again.vertices);
  }
  w.app.reset();
  if (w.context) ImGui::DestroyContext(w.context);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ok ? 0 : 2;
}
