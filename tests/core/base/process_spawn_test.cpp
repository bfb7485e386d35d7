#include "core/base/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::set<std::string> open_descriptors(pid_t pid) {
  std::set<std::string> fds;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    fds.insert(e.path().filename().string());
  return fds;
}

// Whether the process is gone for good: neither running nor left as a zombie.
bool collected_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < give_up) {
    if (!fs::exists("/proc/" + std::to_string(pid))) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(SpawnProgram, ChildInheritsOnlyTheStandardDescriptorsAndIsCollected) {
  // A descriptor opened without close-on-exec, as a library might leave one.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 3);
  Result<pid_t> pid = spawn_program("/bin/sleep", {"30"});
  ::close(leaky);
  ASSERT_TRUE(pid.has_value()) << pid.error().message();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(open_descriptors(*pid), (std::set<std::string>{"0", "1", "2"}));

  reap_in_background(*pid);
  ::kill(*pid, SIGTERM);
  EXPECT_TRUE(collected_within(*pid, 5000ms)) << "the child was left a zombie";
}

TEST(SpawnProgram, ArgumentsAreNeverReadByAShell) {
  testing::TempDir dir("nvfind-spawn");
  const std::string odd = (fs::path(dir.path()) / "a; touch injected").string();
  Result<pid_t> pid = spawn_program("/usr/bin/touch", {odd});
  ASSERT_TRUE(pid.has_value()) << pid.error().message();
  reap_in_background(*pid);
  ASSERT_TRUE(collected_within(*pid, 5000ms));
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "injected"));
  EXPECT_FALSE(fs::exists("injected"));
}

TEST(SpawnProgram, AMissingProgramIsAnErrorAndStartsNothing) {
  Result<pid_t> pid = spawn_program("/nonexistent/nvfind-no-such-program", {});
  ASSERT_FALSE(pid.has_value());
  EXPECT_EQ(pid.error().kind(), IoErrorKind::not_found);
}

// The started copy's side of the test below: it runs only in the copy of this
// test program that the test starts, and writes down how it was started.
constexpr const char* kOwnProgramMark = "NVFIND_OWN_PROGRAM_MARK";

TEST(OwnProgramCopy, RecordsHowItWasStarted) {
  const char* mark = std::getenv(kOwnProgramMark);
  if (mark == nullptr) GTEST_SKIP() << "runs only in the copy that StartOwnProgram starts";
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  const std::string words((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  std::ofstream out(mark);
  out << "words " << std::count(words.begin(), words.end(), '\0') << "\n";
  out << "exe " << fs::read_symlink("/proc/self/exe").string() << "\n";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    const fs::path target = fs::read_symlink(e.path(), ec);
    if (!ec) out << "fd " << target.string() << "\n";
  }
}

// File > New Search Window: the program's own file, no argument, none of the
// descriptors this process holds, and no zombie left once the copy ends.
TEST(SpawnProgram, StartOwnProgramStartsThisProgramBareAndCollectsIt) {
  testing::TempDir dir("nvfind-own-program");
  const std::string mark = (fs::path(dir.path()) / "mark").string();
  const std::string held = (fs::path(dir.path()) / "held").string();
  // Held open without close-on-exec while the copy starts.
  const int fd = ::open(held.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 3);
  // The environment is the copy's: it runs only its recording side.
  ::setenv("GTEST_FILTER", "OwnProgramCopy.*", 1);
  ::setenv(kOwnProgramMark, mark.c_str(), 1);
  Result<pid_t> pid = start_own_program();
  ::unsetenv("GTEST_FILTER");
  ::unsetenv(kOwnProgramMark);
  ::close(fd);
  ASSERT_TRUE(pid.has_value()) << pid.error().message();
  ASSERT_TRUE(collected_within(*pid, 120000ms)) << "the copy did not end, or was left a zombie";

  std::ifstream in(mark);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty()) << "the copy recorded nothing";
  EXPECT_EQ(lines[0], "words 1") << "argument 0 only";
  EXPECT_EQ(lines[1], "exe " + fs::read_symlink("/proc/self/exe").string());
  for (const std::string& line : lines) EXPECT_NE(line, "fd " + held) << "the copy inherited a descriptor";
}

TEST(SpawnProgram, OwnExecutableIsTheRunningTestProgram) {
  Result<std::string> self = own_executable_path();
  ASSERT_TRUE(self.has_value());
  EXPECT_TRUE(fs::path(*self).is_absolute());
  EXPECT_EQ(fs::path(*self).filename(), "nvfind_core_tests");
}

}  // namespace
}  // namespace nv
