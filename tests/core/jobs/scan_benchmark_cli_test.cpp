// `nvfind --bench-scan` end to end: the real program, its output and exit codes.
#include <sched.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/scan/scan_fixtures.h"

namespace nv {
namespace {

using testing::make_dir;
using testing::make_file;
using testing::ScanTempDir;

struct CliRun {
  int code = -1;
  std::string out, err;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class BenchScanCli : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("NVFIND_BINARY");
    if (binary == nullptr || !std::filesystem::exists(binary)) GTEST_SKIP() << "NVFIND_BINARY is not built";
    binary_ = binary;
  }
  CliRun run(const std::string& args) {
    CliRun r;
    const std::string out = scratch_ / "out", err = scratch_ / "err";
    const std::string cmd = "'" + binary_ + "' " + args + " >'" + out + "' 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }
  std::string binary_;
  ScanTempDir scratch_;
};

TEST_F(BenchScanCli, PrintsSixLinesAndExitsNormally) {
  ScanTempDir tree;
  make_dir(tree / "d");
  make_file(tree / "d/f", 3);
  CliRun r = run("--bench-scan '" + tree.path() + "' --bench-verify");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("walk seconds=")) << r.out;
  EXPECT_NE(r.out.find(" entries=3 "), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 7) << r.out;  // six lines and the equality line
}

// The first `count` processors this process may use, as taskset's list, or ""
// when there are fewer.
std::string first_processors(int count) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  if (sched_getaffinity(0, sizeof mine, &mine) != 0) return "";
  std::string cpus;
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
    if (CPU_ISSET(cpu, &mine)) cpus += (taken++ == 0 ? "" : ",") + std::to_string(cpu);
  return taken == count ? cpus : "";
}

TEST_F(BenchScanCli, PoolFollowsTheProcessorsTheProcessMayUse) {
  // Narrowed to four processors (taskset, a container's CPU set), the pool
  // is sized for four, and to one processor the pool has one thread, also
  // when --bench-threads asks for more: no thread that never runs, no
  // warning of the pool library on standard error (one processor once gave
  // the pool two threads and a warning).
  if (std::system("taskset -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "taskset is not installed";
  ScanTempDir tree;
  make_dir(tree / "d");
  make_file(tree / "d/f", 3);
  const std::string nvfind = binary_;
  binary_ = "taskset";
  const struct {
    int processors;
    std::string extra;
    std::string threads;
  } cases[] = {{4, "", " threads=4 "}, {1, "", " threads=1 "}, {1, " --bench-threads 6", " threads=1 "}};
  for (const auto& c : cases) {
    const std::string cpus = first_processors(c.processors);
    if (cpus.empty()) continue;
    SCOPED_TRACE(cpus + c.extra);
    CliRun r = run("-c " + cpus + " '" + nvfind + "' --bench-scan '" + tree.path() + "' --bench-verify" + c.extra);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(c.threads), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 7) << r.out;
  }
}

TEST_F(BenchScanCli, ErrorsGoToStandardErrorWithExitCode2) {
  CliRun r = run("--bench-scan /no/such/folder");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "bench: benchmark folder does not exist: /no/such/folder\n");

  r = run("--bench-scan / --bench-limit-mb 99999999999999999999");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "bench: --bench-limit-mb needs a number of MiB\n");

  r = run("--bench-scan");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "bench: --bench-scan requires a folder\n");
}

}  // namespace
}  // namespace nv
