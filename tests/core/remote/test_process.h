#pragma once
// Programs that the server tests start and stop: a server in its own process
// group (so it and every child it forks can be stopped, frozen and resumed
// together), its output in a log file, and small helpers around it.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace nv::testing {

class ChildProcess {
 public:
  ChildProcess() = default;
  // Starts argv[0] (an absolute path) with the environment plus `env`; stdin
  // from `stdin_file` (or /dev/null), stdout and stderr into `log_file`.
  ChildProcess(const std::vector<std::string>& argv, const std::string& log_file,
               const std::map<std::string, std::string>& env = {}, const std::string& stdin_file = {});
  ~ChildProcess();
  ChildProcess(ChildProcess&& o) noexcept;
  ChildProcess& operator=(ChildProcess&& o) noexcept;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // SIGSTOP / SIGCONT to the group and every descendant (servers fork per connection).
  void freeze();
  void thaw();
  // SIGTERM, then SIGKILL after a second; reaps the child.
  void stop();
  // Waits for the child to exit (at most `limit`); its exit code, -1 otherwise.
  int wait_exit(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Runs a program to its end; its exit code (-1 when it could not run).
// Output goes to `log_file`.
int run_program(const std::vector<std::string>& argv, const std::string& log_file,
                const std::string& stdin_file = {}, const std::map<std::string, std::string>& env = {});

// A TCP port on 127.0.0.1 that was free a moment ago.
int free_port();
// True once something accepts connections on 127.0.0.1:port (polled up to `limit`).
bool wait_for_port(int port, std::chrono::milliseconds limit);

std::string read_text_file(const std::string& path);
void write_text_file(const std::string& path, const std::string& text, unsigned mode = 0644);

// Whether this process runs as root (the servers' test user needs it).
bool running_as_root();

}  // namespace nv::testing
