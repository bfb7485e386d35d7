// Process entry: reads the command line, answers the benchmark and the version
// queries without a window, otherwise opens the main window and runs it; after
// the window is gone, runs the job parked for the exit.
#include <cstdio>
#include <string>

#include "core/base/version.h"
#include "core/jobs/scan_benchmark.h"
#include "ui/app/window_app.h"
#include "ui/shell/app_icon.h"
#include "ui/shell/command_line.h"
#include "ui/shell/exit_job_slot.h"
#include "ui/shell/run_loop.h"
#include "ui/shell/screenshot.h"

int main(int argc, char** argv) {
  using namespace nv;
  const std::vector<std::string> args = collect_arguments(argc, argv);
  const CommandLine cl = parse_command_line(args);

  switch (cl.mode) {
    case StartMode::bench_scan:
      if (auto done = run_scan_benchmark(args); !done) {
        std::fprintf(stderr, "bench: %s\n", done.error().c_str());
        return 2;
      }
      return 0;
    case StartMode::version:
      std::printf("%s %s\n", kDisplayName, kVersionText);
      return 0;
    case StartMode::machine_version:
      std::printf("%s\n", kMachineVersion);
      return 0;
    case StartMode::window:
      break;
  }

  WindowOptions options;
  options.title = kDisplayName;
  options.app_id = kAppId;
  options.width = cl.width;
  options.height = kWindowHeight;
  options.min_width = kMinWindowWidth;
  options.min_height = kMinWindowHeight;
  options.icon = load_app_icon();

  if (cl.creator.screenshot_path) start_screenshot_watchdog();

  const AppCreator creator = cl.creator;
  auto outcome = run_native(kDisplayName, options, [creator](CreationContext& creation) {
    return create_main_window_app(creator, creation);
  });

  if (auto job = ExitJobSlot::instance().take()) (*job)();

  if (!outcome) {
    std::fprintf(stderr, "Error: %s\n", outcome.error().c_str());
    return 1;
  }
  return 0;
}
