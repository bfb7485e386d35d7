#pragma once
// Starting other programs from tests: the one spawner every test uses, for a
// program run to its end (a helper script, the program itself) as for one
// left running (a server, the window).
//
// The child gets this process's environment with the given changes, no
// blocked signals and the default action for SIGPIPE and SIGTERM; standard
// input is /dev/null unless a file is named, and output goes where the
// options say.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace nv::testing {

// An environment value that removes the variable instead of setting it.
inline const std::string kUnsetVariable = "\x01unset";

// This process's environment as "KEY=value" texts, with `changes` applied.
inline std::vector<std::string> environment_with(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view kv = *e;
    const size_t eq = kv.find('=');
    if (eq != std::string_view::npos) merged[std::string(kv.substr(0, eq))] = std::string(kv.substr(eq + 1));
  }
  for (const auto& [k, v] : changes) {
    if (v == kUnsetVariable) {
      merged.erase(k);
    } else {
      merged[k] = v;
    }
  }
  std::vector<std::string> out;
  for (const auto& [k, v] : merged) out.push_back(k + "=" + v);
  return out;
}

struct SpawnOptions {
  std::vector<std::string> argv;           // argv[0]: a path, or a name found on PATH
  std::map<std::string, std::string> env;  // changes to this process's environment
  std::string stdin_file;                  // empty: /dev/null
  std::string stdout_file;                 // empty: this process's
  std::string stderr_file;                 // empty: this process's; the stdout file: shared with it
  bool append = false;                     // output files appended to, else truncated
  bool own_group = false;                  // the child leads a process group of its own
};

// Starts the program; its id, or -1 when it could not be started.
inline pid_t spawn_process(const SpawnOptions& o) {
  std::vector<std::string> env_texts = environment_with(o.env);
  std::vector<char*> envp;
  for (auto& t : env_texts) envp.push_back(t.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = o.argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  if (args.empty()) return -1;

  const int out_flags = O_WRONLY | O_CREAT | (o.append ? O_APPEND : O_TRUNC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, o.stdin_file.empty() ? "/dev/null" : o.stdin_file.c_str(),
                                   O_RDONLY, 0);
  if (!o.stdout_file.empty()) posix_spawn_file_actions_addopen(&actions, 1, o.stdout_file.c_str(), out_flags, 0644);
  if (!o.stderr_file.empty() && o.stderr_file == o.stdout_file) {
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else if (!o.stderr_file.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, o.stderr_file.c_str(), out_flags, 0644);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (o.own_group) {
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

// Waits for the child to end; its exit code, -1 when it did not exit normally
// (or is no child of this process).
inline int wait_process(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Asks the child to end (SIGTERM) and waits for it; one that is still there
// after `grace` is killed. A test's helper server that hangs in its own
// shutdown must not hang the test.
inline void stop_process(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(5)) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  const auto give_up = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < give_up) {
    const pid_t r = waitpid(pid, nullptr, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace nv::testing
