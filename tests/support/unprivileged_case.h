#pragma once
// Running one test as another user than root, in a fresh process of the test
// binary: permission cases need a user whom a closed folder keeps out.

#include <grp.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nv::testing {

// Permission tests need a user other than root (the tests run as root in CI,
// and root reads every folder). A fork of this many-threaded test process
// may inherit locks that no thread will ever release, so the case runs in a
// fresh process instead: this same test binary, started with the ids of
// "nobody" (when running as root) and a filter that selects one test of the
// suite "Unprivileged". Those tests skip themselves unless they were started
// this way, and read their folder from NVFIND_CASE_DIR.
//
// Gives the child's exit code: kCasePassed when the selected test ran and
// passed (a filter that selects nothing ends with 0, so it is no pass).
inline int run_unprivileged_case(const std::string& test_name, const std::string& dir) {
  const std::string filter = "--gtest_filter=Unprivileged." + test_name;
  const std::string case_env = "NVFIND_CASE_DIR=" + dir;
  std::vector<std::string> env_text = {case_env, "NVFIND_UNPRIVILEGED=1", "ASAN_OPTIONS=detect_leaks=0"};
  for (const char* keep : {"PATH", "UBSAN_OPTIONS", "TMPDIR"})
    if (const char* v = ::getenv(keep)) env_text.push_back(std::string(keep) + "=" + v);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  std::string filter_arg = filter;
  char* argv[] = {self, filter_arg.data(), nullptr};

  pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(120);
    }
    ::execve(self, argv, envp.data());
    ::_exit(121);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 122;
}

inline constexpr int kCasePassed = 42;

// Ends an unprivileged case's process with kCasePassed unless the test has
// failed (gtest then ends it with 1). Call it last, after every local that
// needs its destructor has gone.
inline void finish_unprivileged_case() { std::_Exit(::testing::Test::HasFailure() ? 1 : kCasePassed); }

// The folder of an unprivileged case; nullptr when the test runs normally
// (it then skips itself).
inline const char* unprivileged_case_dir() {
  return ::getenv("NVFIND_UNPRIVILEGED") != nullptr ? ::getenv("NVFIND_CASE_DIR") : nullptr;
}

}  // namespace nv::testing
