// Live-monitoring delay benchmark: from a file created in an indexed tree to
// the window showing it as the answer of a search for its name.
//
//   ui_live_delay_bench TREE [files] [gap_ms] [--rerun]
//
// Builds the application object with a toolkit context of its own (no
// display; frames are built in memory) and settings that index TREE alone
// (the temporary-files preset off, so a tree under /var/tmp counts). It drives
// whole frames the way the window's run loop does, waits until the tree is
// indexed and live monitoring is on, and makes sure the watch is set up by
// finding a first probe file. Then, `files` times (100 by default): it waits
// `gap_ms` (3000 by default) plus a random part of a second, creates a file in
// a folder spread over the tree, and searches for its name as a user would
// who keeps typing it again: a new search each time the last one answered
// without it, until the frame whose results hold it. The files are removed
// at the end.
//
// With --rerun the name is in the search box before the file is made, and
// the window's own re-run after index changes has to find it. The window runs
// that re-run at most every 5 s, so then the delay includes that wait
// whenever the previous change came less than 5 s before.
//
// Reports every delay, the sorted delays at a few ranks and how many came
// within 2.5 s. The inotify watch limit (fs.inotify.max_user_watches) must
// exceed the tree's folder count. Build in Release.

#include <stdlib.h>
#include <unistd.h>

#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_common.h"
#include "bench/ui_frame_loop.h"
#include "core/settings/settings_file.h"
#include "ui/app/build_app.h"
#include "ui/app/frame_update.h"
#include "ui/state/main_app.h"
#include "ui/state/request_search.h"

namespace {

using bench::Clock;
using bench::ms_since;
namespace fs = std::filesystem;

struct Window : bench::HeadlessWindow {
  // Frames until `done` holds or `limit` passes.
  template <typename F>
  bool frames_until(F done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
      frame();
      if (done()) return true;
      if (Clock::now() > end) return false;
      wait_for_frame(std::chrono::milliseconds(20));
    }
  }

  void search_for(const std::string& text) {
    app->search.search_text = text;
    nv::request_search(*app, nv::SearchRequestKind::query_changed);
  }
  // The answer of the search last sent is on screen and holds rows.
  bool shows_results() const {
    return !nv::search_pending(app->search) && app->results.result_rows && !app->results.result_rows->empty();
  }
  bool idle() const {
    const nv::MainApp& a = *app;
    return nv::loader_answered(a.channels) && !nv::search_pending(a.search) && !a.jobs.index_job && !a.jobs.check_job &&
           !a.channels.live_status && a.jobs.live_stop;
  }
};

// Folders of the tree to put files into: `count` of them, spread over the
// tree (every n-th folder of a walk), links not followed.
std::vector<std::string> spread_folders(const std::string& tree, std::size_t count) {
  std::vector<std::string> all;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(tree, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) all.push_back(it->path().string());
  }
  std::vector<std::string> out;
  if (all.empty()) return {tree};
  const std::size_t step = std::max<std::size_t>(1, all.size() / count);
  for (std::size_t i = 0; i < all.size() && out.size() < count; i += step) out.push_back(all[i]);
  while (out.size() < count) out.push_back(all[out.size() % all.size()]);
  return out;
}

double at_rank(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  const auto i = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(i, sorted.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool rerun = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--rerun") {
      rerun = true;
    } else {
      args.emplace_back(argv[i]);
    }
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: ui_live_delay_bench TREE [files] [gap_ms] [--rerun]\n");
    return 2;
  }
  const std::string tree = fs::absolute(args[0]).lexically_normal().string();
  const int files = args.size() > 1 ? std::atoi(args[1].c_str()) : 100;
  const int gap_ms = args.size() > 2 ? std::atoi(args[2].c_str()) : 3000;
  const fs::path dir = bench::use_private_home("live");

  nv::Settings settings = bench::one_folder_settings(tree);
  settings.keep_history = false;
  if (auto r = nv::save_settings(settings); !r) {
    std::fprintf(stderr, "bench: settings: %s\n", r.error().message().c_str());
    return 2;
  }

  std::printf("tree %s: listing its folders\n", tree.c_str());
  const std::vector<std::string> targets = spread_folders(tree, static_cast<std::size_t>(files));
  const std::string tag = "livedelay" + std::to_string(getpid()) + "x";
  std::vector<std::string> made;
  bool ok = true;

  Window w;
  w.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(w.context);
  ImGui::GetIO().IniFilename = nullptr;
  const auto started = Clock::now();
  w.app = nv::build_app(nv::AppStart{}, nv::AppToolkit{w.context, [&w] { w.worker_asked = true; }, nv::AppClock::now()});
  if (!w.frames_until([&] { return w.idle(); }, std::chrono::minutes(20))) {
    std::fprintf(stderr, "bench: the tree was not indexed with live monitoring on\n");
    ok = false;
  }
  if (ok) {
    std::printf("indexed, live monitoring started: %.1f s\n", ms_since(started) / 1000.0);
    // The watch sets itself up after its start is reported: a probe file
    // found shows it is in place.
    const std::string probe = tree + "/" + tag + "probe.txt";
    w.search_for(tag + "probe");
    std::ofstream(probe) << "probe";
    made.push_back(probe);
    const auto probe_made = Clock::now();
    if (!w.frames_until([&] { return w.shows_results(); }, std::chrono::minutes(5))) {
      std::fprintf(stderr, "bench: the probe file was never found\n");
      ok = false;
    } else {
      std::printf("watch in place (probe found after %.1f s)\n", ms_since(probe_made) / 1000.0);
      if (!w.app->window.notice.empty()) std::printf("notice: %s\n", w.app->window.notice.c_str());
    }
  }

  std::vector<double> delays;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> jitter(0, 999);
  for (int i = 0; ok && i < files; ++i) {
    const std::string name = tag + std::to_string(i) + ".txt";
    if (rerun) {
      w.search_for(name);
      if (!w.frames_until([&] { return !nv::search_pending(w.app->search); }, std::chrono::seconds(30)) ||
          w.shows_results()) {
        std::fprintf(stderr, "bench: the search before file %d did not settle empty\n", i);
        ok = false;
        break;
      }
    }
    const auto wait_until = Clock::now() + std::chrono::milliseconds(gap_ms + jitter(random));
    while (Clock::now() < wait_until) w.frames_until([] { return false; }, std::chrono::milliseconds(50));
    const std::string path = targets[static_cast<std::size_t>(i) % targets.size()] + "/" + name;
    const auto t0 = Clock::now();
    { std::ofstream(path) << "x"; }
    made.push_back(path);
    auto typed = Clock::now();
    if (!rerun) w.search_for(name);
    const bool found = w.frames_until(
        [&] {
          if (w.shows_results()) return true;
          // Answered without it: type it again, as a person might every 50 ms.
          if (!rerun && !nv::search_pending(w.app->search) && ms_since(typed) >= 50) {
            w.search_for(name);
            typed = Clock::now();
          }
          return false;
        },
        std::chrono::seconds(60));
    if (!found) {
      std::printf("file %d: not found within 60 s (%s)\n", i, path.c_str());
      delays.push_back(60000);
      continue;
    }
    delays.push_back(ms_since(t0));
    std::printf("file %d: %.0f ms (%s)\n", i, delays.back(), path.c_str());
    std::fflush(stdout);
  }

  if (!delays.empty()) {
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    const auto within = std::count_if(sorted.begin(), sorted.end(), [](double d) { return d <= 2500; });
    std::printf("files=%zu median_ms=%.0f p90_ms=%.0f p99_ms=%.0f max_ms=%.0f within_2.5s=%ld/%zu\n", sorted.size(),
                at_rank(sorted, 0.5), at_rank(sorted, 0.9), at_rank(sorted, 0.99), sorted.back(),
                static_cast<long>(within), sorted.size());
  }
  for (const std::string& p : made) {
    std::error_code ec;
    fs::remove(p, ec);
  }
  w.app.reset();
  ImGui::DestroyContext(w.context);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return ok ? 0 : 2;
}
