// First-answer benchmark: how long the window takes from starting to index
// (what "Start indexing" and Tools > Rebuild Index do) until the search shows
// every scanned entry, compared with the scan benchmark over the same folders.
//
//   ui_first_answer_bench FOLDER [FOLDER...]
//
// Each round (5 rounds, medians):
//  - scan: the scan benchmark's report (`--bench-scan`, no exclusions) over the
//    folders, its "total seconds" (walk, name order, serialising to memory);
//  - window: a headless window (ui_frame_loop.h: the run loop's waits, woken
//    by the workers' repaint requests) over settings naming the folders with
//    every exclusion preset off, idle with nothing indexed; then a rebuild is
//    started and frames run until the job has ended and its last answer is on
//    screen. Reported: the first frame that shows as many rows as that last
//    answer (the empty query lists every entry), and when the job ended (its
//    save written: before, the first whole answer came only after this).
// Prints the times and the ratio first answer / scan (goal: at most 1.1).
// With FA_TRACE set, every frame of the job prints its announcements of a
// whole result, phase, search generations and rows on standard error.
// The settings and index live in a private folder under the temporary folder,
// removed at the end. Build in Release; warm the folders' metadata first.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/ui_frame_loop.h"
#include "core/jobs/scan_benchmark.h"
#include "core/settings/settings_file.h"
#include "ui/indexing/index_jobs.h"
#include "ui/state/main_app.h"

namespace {

using bench::Clock;
using bench::ms_since;

// The "total seconds=" of the scan benchmark's report, in ms; negative on error.
double scan_total_ms(const std::vector<std::string>& folders) {
  std::string joined;
  for (const std::string& f : folders) joined += (joined.empty() ? "" : ";") + f;
  const std::vector<std::string> args{"nvfind", "--bench-scan", joined};
  std::expected<std::string, std::string> report = nv::scan_benchmark_report(args);
  if (!report) {
    std::fprintf(stderr, "scan benchmark: %s\n", report.error().c_str());
    return -1;
  }
  const std::size_t at = report->find("total seconds=");
  if (at == std::string::npos) return -1;
  return std::stod(report->substr(at + 14)) * 1000.0;
}

struct WindowRun {
  double first_whole_ms = -1;  // rows == the final answer's rows
  double job_end_ms = -1;      // the job's end seen by a frame (after its save)
  double final_answer_ms = -1; // the answer of the search the job's end asks for
  std::size_t rows = 0;
};

WindowRun window_run(const std::vector<std::string>& folders) {
  WindowRun out;
  bench::HeadlessWindow w;
  w.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(w.context);
  ImGui::GetIO().IniFilename = nullptr;
  w.app = nv::build_app(nv::AppStart{}, nv::AppToolkit{w.context, [&w] { w.worker_asked = true; }, nv::AppClock::now()});
  nv::MainApp& app = *w.app;
  const auto settle_limit = Clock::now() + std::chrono::minutes(1);
  while (!(nv::loader_answered(app.channels) && !nv::search_pending(app.search) && !app.jobs.index_job) &&
         Clock::now() < settle_limit) {
    w.frame();
    w.wait_for_frame(std::chrono::milliseconds(50));
  }

  app.settings.folders = folders;
  std::vector<std::pair<double, std::size_t>> shown;  // (ms, rows) of every frame that changed them
  const auto start = Clock::now();
  nv::start_indexing(app, w.host, nv::IndexMode::rebuild);
  std::size_t last_rows = app.results.result_rows->size();
  const auto give_up = Clock::now() + std::chrono::minutes(10);
  while (Clock::now() < give_up) {
    w.frame();
    if (std::getenv("FA_TRACE") != nullptr && app.jobs.index_job)
      std::fprintf(stderr, "%.0f ms: ready %lu phase %lu gen sent %lu shown %lu rows %zu\n", ms_since(start),
                   (unsigned long)app.jobs.index_job->results_ready->load(),
                   (unsigned long)app.jobs.index_job->progress->phase.load(), (unsigned long)app.search.generation_sent,
                   (unsigned long)app.search.generation_shown, app.results.result_rows->size());
    const std::size_t rows = app.results.result_rows->size();
    if (rows != last_rows) {
      shown.emplace_back(ms_since(start), rows);
      last_rows = rows;
    }
    if (!app.jobs.index_job && out.job_end_ms < 0) out.job_end_ms = ms_since(start);
    if (out.job_end_ms >= 0 && !nv::search_pending(app.search)) {
      out.final_answer_ms = ms_since(start);
      break;
    }
    w.wait_for_frame(std::chrono::milliseconds(200));
  }
  out.rows = last_rows;
  for (const auto& [ms, rows] : shown) {
    if (rows == last_rows) {
      out.first_whole_ms = ms;
      break;
    }
  }
  w.app.reset();
  ImGui::DestroyContext(w.context);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ui_first_answer_bench FOLDER [FOLDER...]\n");
    return 2;
  }
  std::vector<std::string> folders(argv + 1, argv + argc);
  const std::filesystem::path home = bench::use_private_home("first-answer");
  nv::Settings settings = bench::one_folder_settings(folders.front());
  settings.folders.clear();  // the window comes up with nothing to index
  settings.preset_application = false;
  settings.preset_system = false;
  settings.skip_build_folders = false;
  if (!nv::save_settings(settings)) {
    std::fprintf(stderr, "could not write the settings\n");
    return 2;
  }

  std::vector<double> scans, firsts, ends, finals;
  std::size_t rows = 0;
  for (int round = 0; round < 5; ++round) {
    const double scan = scan_total_ms(folders);
    const WindowRun run = window_run(folders);
    std::printf("round %d: scan %.0f ms | first whole answer %.0f ms | job ended %.0f ms | answer after the job "
                "%.0f ms | rows %zu\n",
                round + 1, scan, run.first_whole_ms, run.job_end_ms, run.final_answer_ms, run.rows);
    scans.push_back(scan);
    firsts.push_back(run.first_whole_ms);
    ends.push_back(run.job_end_ms);
    finals.push_back(run.final_answer_ms);
    rows = run.rows;
  }
  const double scan = bench::median(scans), first = bench::median(firsts);
  const double end = bench::median(ends), final_answer = bench::median(finals);
  std::printf("median of 5: scan %.0f ms | first whole answer %.0f ms (ratio %.2f, goal <= 1.10) | job ended %.0f ms "
              "| answer after the job %.0f ms (ratio %.2f) | %zu rows\n",
              scan, first, first / scan, end, final_answer, final_answer / scan, rows);
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return 0;
}
