// Start-up benchmark: how long the window takes from building its application
// object to the first search result installed over a saved index, compared
// with loading that index file alone.
//
//   ui_startup_bench [entries]
//
// Builds a synthetic index of 2,000,000 entries (names of about 17 bytes in a
// tree 9 levels deep) under a source folder, saves it with the side files a
// real save writes (saved_index_setup.h; its check history keeps the start-up
// change check off the empty tree on disk, which would empty the index) in a
// temporary settings folder, removed at the end whatever happened, then times,
// best of 5 each:
//  - load: load_index_file() of index.bin alone;
//  - start-up: build_app() (search worker, saved-index loader, first search)
//    and the frame's worker step, run the way the window runs it, until the
//    loader's index is installed and the answer of the search it triggers (the
//    empty query: every entry) is on screen.
// Prints both and the ratio start-up / load (goal: at most 1.5). No display is
// needed: construction runs without a toolkit context. Build in Release.

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "bench/bench_common.h"
#include "bench/saved_index_setup.h"
#include "bench/ui_frame_loop.h"
#include "core/index/index_file.h"
#include "core/settings/settings_file.h"
#include "ui/app/build_app.h"
#include "ui/app/worker_events.h"
#include "ui/state/main_app.h"

namespace {

using bench::Clock;
using bench::ms_since;

// The frame's view of the window, with the real clock; frames are driven by
// the loop below, so repaint requests are not needed.
class BenchHost : public nv::AppHost {
 public:
  nv::Instant now() const override { return nv::AppClock::now(); }
  std::int64_t unix_now() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
  void request_repaint() override {}
  void request_repaint_after(std::chrono::nanoseconds) override {}
  void set_clipboard_text(std::string_view) override {}
  void set_title(std::string_view) override {}
  bool close_requested() const override { return false; }
  void request_close() override {}
  void screenshot_frame(nv::ScreenshotStep&) override {}
};

bool fail(const char* what, const std::string& why) { return bench::setup_failed(what, why); }

// One start-up: construction to the loaded index's first answer on screen, in
// ms; nullopt when the window came up otherwise than over the whole index.
std::optional<double> startup_ms(std::uint64_t entries) {
  BenchHost host;
  const auto start = Clock::now();
  auto app = nv::build_app(nv::AppStart{}, nv::AppToolkit{nullptr, {}, nv::AppClock::now()});
  std::uint64_t wanted = 0;  // the generation the loaded index answers
  for (;;) {
    const bool was_loading = !nv::loader_answered(app->channels);
    nv::handle_worker_events(*app, host);
    if (was_loading && nv::loader_answered(app->channels)) wanted = app->search.generation_sent;
    if (wanted != 0 && app->search.generation_shown >= wanted) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double ms = ms_since(start);
  if (app->results.result_rows->size() != entries || app->jobs.index_job) {
    std::fprintf(stderr, "bench: unexpected start-up: %zu rows, index job %s\n", app->results.result_rows->size(),
                 app->jobs.index_job ? "started" : "none");
    return std::nullopt;
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t entries = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2000000;
  namespace fs = std::filesystem;
  const fs::path dir = bench::use_private_home("startup");
  const std::string root = (dir / "tree").string();
  fs::create_directories(root);

  nv::Settings settings = bench::one_folder_settings(root);
  bool ok = bench::write_saved_index(settings, root, entries);
  if (ok) {
    const std::string path = nv::index_file_path(settings);
    double load = 1e300, startup = 1e300;
    for (int run = 0; run < 5 && ok; ++run) {
      const auto start = Clock::now();
      auto loaded = nv::load_index_file(path, nullptr);
      load = std::min(load, ms_since(start));
      if (!loaded) ok = fail("load", loaded.error().message());
    }
    for (int run = 0; run < 5 && ok; ++run) {
      const std::optional<double> ms = startup_ms(entries);
      if (ms) startup = std::min(startup, *ms);
      ok = ms.has_value();
    }
    if (ok) {
      std::printf("entries=%llu file_bytes=%llu\n", static_cast<unsigned long long>(entries),
                  static_cast<unsigned long long>(fs::file_size(path)));
      std::printf("load_ms=%.1f startup_to_first_result_ms=%.1f ratio=%.2f (goal <= 1.5)\n", load, startup,
                  startup / load);
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ok ? 0 : 2;
}
