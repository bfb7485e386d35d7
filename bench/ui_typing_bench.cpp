// Typing benchmark: from a character typed into the search box to its results
// drawn, over a saved index of 2,000,000 entries.
//
//   ui_typing_bench [entries] [text]
//
// Saves a synthetic index (synthetic_index.h) with its side files, builds the
// application object with a toolkit context of its own (no display: frames
// are built in memory, the real fonts loaded) and drives whole frames of
// `update` the way the window's run loop does: a frame when input arrives,
// when a worker asks for one (the search worker does when its answer is
// ready), or when a frame asked for a later one comes due. Once the loaded
// index is on screen, it types `text` (UTF-8, "report_1" by default) one
// character per key press into the
// focused search box (through the toolkit's input queue) and measures, per
// character:
//  - latency: from the start of the frame that took the key to the end of the
//    frame that drew the answer of that search;
//  - frames: how many frames that took, the typing frame and the drawing
//    frame included;
//  - search: the search worker's own time for that request (the status line's
//    "Last search");
//  - frame: the time of the frame that drew the answer.
// The goal: latency at most the search time plus one frame. Build in Release.

#include <stdlib.h>

#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "bench/bench_common.h"
#include "bench/saved_index_setup.h"
#include "bench/ui_frame_loop.h"
#include "core/base/unicode.h"
#include "core/settings/settings_file.h"
#include "ui/app/build_app.h"
#include "ui/app/frame_update.h"
#include "ui/state/main_app.h"

namespace {

using bench::Clock;
using bench::ms_since;

bool fail(const char* what, const std::string& why) { return bench::setup_failed(what, why); }

using Window = bench::HeadlessWindow;

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t entries = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000000;
  namespace fs = std::filesystem;
  const fs::path dir = bench::use_private_home("typing");
  const std::string root = (dir / "tree").string();
  fs::create_directories(root);

  nv::Settings settings = bench::one_folder_settings(root);
  settings.keep_history = false;      // the file of a one-off run is of no use
  bool ok = bench::write_saved_index(settings, root, entries);

  Window w;
  if (ok) {
    if (const std::string why = w.start_on_saved_index(entries); !why.empty()) ok = fail("start", why);
  }
  if (ok) {
    std::printf("entries=%llu rows_shown=%zu\n", static_cast<unsigned long long>(entries),
                w.app->results.result_rows->size());
    const std::string typed = argc > 2 ? argv[2] : "report_1";
    double worst_over = -1e300;
    for (std::size_t at = 0; at < typed.size();) {
      const char32_t c = nv::decode_utf8(typed, at);
      w.frame();  // an idle frame between key presses
      ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
      const auto start = Clock::now();
      int frames = 0;
      double last_frame = 0;
      const std::uint64_t sent_before = w.app->search.generation_sent;
      std::uint64_t wanted = 0;
      for (;;) {
        last_frame = w.frame();
        ++frames;
        if (wanted == 0) {
          if (w.app->search.generation_sent == sent_before) {
            ok = fail("typing", "the key press sent no search");
            break;
          }
          wanted = w.app->search.generation_sent;
        }
        if (w.app->search.generation_shown >= wanted) break;
        w.wait_for_frame();
      }
      if (!ok) break;
      const double latency = ms_since(start);
      const double search = std::chrono::duration<double, std::milli>(w.app->search.last_search_time).count();
      worst_over = std::max(worst_over, latency - search - last_frame);
      std::printf("typed=\"%s\" rows=%zu latency_ms=%.1f frames=%d search_ms=%.1f drawing_frame_ms=%.2f\n",
                  w.app->search.search_text.c_str(), w.app->results.result_rows->size(), latency, frames, search,
                  last_frame);
    }
    if (ok) std::printf("worst latency beyond search + one frame: %.2f ms\n", worst_over);
  }
  w.app.reset();
  if (w.context) ImGui::DestroyContext(w.context);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ok ? 0 : 2;
}
