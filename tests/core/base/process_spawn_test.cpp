#include "core/base/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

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

TEST(SpawnProgram, OwnExecutableIsTheRunningTestProgram) {
  Result<std::string> self = own_executable_path();
  ASSERT_TRUE(self.has_value());
  EXPECT_TRUE(fs::path(*self).is_absolute());
  EXPECT_EQ(fs::path(*self).filename(), "nvfind_core_tests");
}

}  // namespace
}  // namespace nv
