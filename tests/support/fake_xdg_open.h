#pragma once
// A fake "xdg-open" first on PATH for one test: a shell script that records
// how many arguments it got and its first one, one line per run ("1\t/x/a"),
// and exits with a chosen status. PATH is restored when the fake goes.
//
// Tests run one per process (gtest_discover_tests), so changing PATH here
// touches no other test.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace nv::testing {

class FakeXdgOpen {
 public:
  FakeXdgOpen() {
    const char* old = std::getenv("PATH");
    if (old != nullptr) old_path_ = old;
    std::ofstream script(dir_ / "xdg-open");
    script << "#!/bin/sh\n"
           << "printf '%s\\t%s\\n' \"$#\" \"$1\" >> '" << log_path() << "'\n"
           << "if [ -f '" << (dir_ / "fd") << "' ]; then n=$(cat '" << (dir_ / "fd") << "');\n"
           << "  if [ -e /proc/$$/fd/$n ]; then echo yes; else echo no; fi > '" << (dir_ / "inherited") << "'; fi\n"
           << "exit $(cat '" << (dir_ / "status") << "' 2>/dev/null || echo 0)\n";
    script.close();
    ::chmod((dir_ / "xdg-open").c_str(), 0755);
    ::setenv("PATH", (dir_.path() + ":" + old_path_.value_or("/usr/bin:/bin")).c_str(), 1);
  }
  ~FakeXdgOpen() {
    if (old_path_)
      ::setenv("PATH", old_path_->c_str(), 1);
    else
      ::unsetenv("PATH");
  }
  FakeXdgOpen(const FakeXdgOpen&) = delete;
  FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

  // The status every later run exits with.
  void exit_with(int status) { std::ofstream(dir_ / "status") << status << "\n"; }

  // Removes the program: later runs cannot start. PATH is left holding only
  // the fake's folder, so the system's own xdg-open is not found instead.
  void remove() {
    ::unlink((dir_ / "xdg-open").c_str());
    ::setenv("PATH", dir_.path().c_str(), 1);
  }

  std::string log_path() const { return dir_ / "log"; }

  // Makes later runs note whether they hold the descriptor `fd` of this
  // process; inherited() then says "yes" or "no".
  void check_descriptor(int fd) { std::ofstream(dir_ / "fd") << fd << "\n"; }
  std::string inherited() const {
    std::string word;
    std::ifstream(dir_ / "inherited") >> word;
    return word;
  }

  // The first argument of every run so far, in order. Runs with another count
  // of arguments than one show as "<N arguments>".
  std::vector<std::string> opened() const {
    std::vector<std::string> out;
    std::ifstream in(log_path());
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t tab = line.find('\t');
      if (line.substr(0, tab) != "1")
        out.push_back("<" + line.substr(0, tab) + " arguments>");
      else
        out.push_back(line.substr(tab + 1));
    }
    return out;
  }

  // Waits up to five seconds for `count` runs (for openings that do not wait
  // for the program) and gives what was opened.
  std::vector<std::string> wait_for(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (opened().size() < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return opened();
  }

 private:
  TempDir dir_{"nvfind-xdg-open"};
  std::optional<std::string> old_path_;
};

}  // namespace nv::testing
