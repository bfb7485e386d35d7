// Idle benchmark: the CPU time the open window uses while nothing happens.
//
//   window_idle_bench NVFIND_BINARY [seconds] [program options...]
//
// Options after `seconds` go to the program, so the same span can be measured
// with a window open over the main one ("--show prefs", "--show prefs-exclude").
//
// Starts a private X server (Xvfb) and the program with HOME and
// XDG_CONFIG_HOME in a temporary folder and a settings file that names one
// small folder, lets it index that folder and settle for 5 s, then reads the
// process's user and system CPU time (/proc/<pid>/stat) before and after
// `seconds` (default 60) of idleness. Prints the CPU seconds of the idle span
// (goal: under 1 s a minute) and of the start-up. Build in Release.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/settings_file.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// utime + stime of a process, in seconds; negative when it is gone.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) stime = std::stoull(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

pid_t spawn(std::vector<std::string> args, const std::vector<std::string>& extra_env, int out_fd = -1) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.begin(), extra_env.begin(), extra_env.end());  // first occurrence wins
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_idle_bench NVFIND_BINARY [seconds] [program options...]\n");
    return 2;
  }
  const std::string binary = fs::absolute(argv[1]).string();
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  const fs::path dir = fs::temp_directory_path() / ("nvfind-idle-bench-" + std::to_string(getpid()));
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "tree/docs");
  for (int i = 0; i < 200; ++i) std::ofstream(dir / "tree/docs" / ("file-" + std::to_string(i) + ".txt")) << i;
  nv::Settings s = nv::default_settings();
  s.all_fixed_drives = false;
  s.folders = {(dir / "tree").string()};
  s.preset_temporary = false;
  s.preset_notice_pending = false;
  if (auto saved = nv::save_settings_to((dir / "config/NelvoFind/NelvoFind.ini").string(), s); !saved) {
    std::fprintf(stderr, "bench: %s\n", saved.error().message().c_str());
    return 2;
  }

  int fds[2];
  if (pipe(fds) != 0) return 2;
  pid_t xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-noreset",
                      "-nolisten", "tcp"},
                     {}, -1);
  close(fds[1]);
  std::string display;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') display.push_back(c);
  close(fds[0]);
  if (xvfb <= 0 || display.empty()) {
    std::fprintf(stderr, "bench: Xvfb did not start\n");
    stop(xvfb);
    return 2;
  }
  std::vector<std::string> program{binary};
  for (int i = 3; i < argc; ++i) program.emplace_back(argv[i]);
  pid_t app = spawn(program, {"DISPLAY=:" + display, "HOME=" + (dir / "home").string(),
                               "XDG_CONFIG_HOME=" + (dir / "config").string(), "NV_NO_SPLASH=1"});
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double started = cpu_seconds(app);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double after = cpu_seconds(app);
  stop(app);
  stop(xvfb);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (started < 0 || after < 0) {
    std::fprintf(stderr, "bench: the program ended early\n");
    return 2;
  }
  std::printf("startup_cpu_s=%.2f idle_cpu_s=%.2f over %d s (goal: under 1 s a minute)\n", started,
              after - started, seconds);
  return 0;
}
