// The real program under a private X server: with a settings file that names
// one small folder, the first start indexes it and saves index.bin with its
// side files; a second start loads them and scans nothing. A signal from the
// session closes the window as its close button does, with the final save.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

#include "core/index/index_file.h"
#include "core/settings/settings_file.h"
#include "ui/shell/process.h"
#include "ui/shell/xvfb_display.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WindowIndexRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("NVFIND_BINARY");
    const char* source = std::getenv("NVFIND_SOURCE_DIR");
    ASSERT_TRUE(binary && source) << "run the tests through ctest";
    binary_ = binary;
    helper_ = std::string(source) + "/tests/ui/app/x11_window.py";
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "tree/docs");
    std::ofstream(dir_ / "tree/docs/report.txt") << "r";
    std::ofstream(dir_ / "tree/notes.txt") << "n";
    Settings s = default_settings();
    s.all_fixed_drives = false;
    s.folders = {(dir_ / "tree").string()};
    s.preset_temporary = false;  // the tree lies in the temporary folder
    s.preset_notice_pending = false;
    ASSERT_TRUE(save_settings_to((settings_dir() / "NelvoFind.ini").string(), s));
  }

  fs::path settings_dir() const { return dir_ / "config/NelvoFind"; }

  // Starts the program in the background.
  pid_t start() {
    // The leak check of a program that closes normally would list what the
    // OpenGL driver keeps after it was unloaded.
    testing::SpawnOptions o;
    o.argv = {binary_};
    o.env = {{"HOME", (dir_ / "home").string()},
             {"XDG_CONFIG_HOME", (dir_ / "config").string()},
             {"NV_NO_SPLASH", "1"},
             {"ASAN_OPTIONS", "detect_leaks=0"}};
    o.stderr_file = (dir_ / "log.txt").string();
    o.append = true;
    const pid_t pid = testing::spawn_process(o);
    EXPECT_GT(pid, 0);
    return pid;
  }

  std::string window_id() {
    auto r = test::run_process({"python3", helper_, "wait", "Nelvo Find", "60"}, {}, dir_.string());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out.substr(0, r.out.find('\n'));
  }

  // Closes the window as its close button does and waits for the exit code.
  int close_and_wait(pid_t pid, const std::string& window) {
    auto r = test::run_process({"python3", helper_, "close", window}, {}, dir_.string());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return wait_for_exit(pid);
  }

  // The exit code, -1 for an end by a signal, -2 when it did not end in 60 s.
  static int wait_for_exit(pid_t pid) {
    for (int i = 0; i < 600; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(100ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -2;
  }

  bool wait_for_files(std::initializer_list<const char*> names) {
    for (int i = 0; i < 600; ++i) {
      bool all = true;
      for (const char* n : names) all = all && fs::exists(settings_dir() / n);
      if (all) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // The names of the live entries of the saved index.bin.
  std::set<std::string> saved_names() const {
    std::set<std::string> names;
    Result<IndexStore> saved = load_index_file((settings_dir() / "index.bin").string(), nullptr);
    EXPECT_TRUE(saved);
    if (!saved) return names;
    for (std::uint64_t i = 0; i < saved->entry_total(); ++i) {
      const auto id = static_cast<EntryId>(i);
      if (saved->record(id).live()) names.emplace(saved->name(id));
    }
    return names;
  }

  std::string binary_, helper_;
  nv::testing::TempDir temp_{"nvfind-window-index"};
  fs::path dir_ = temp_.path();
};

TEST_F(WindowIndexRun, FirstStartIndexesAndSavesSecondStartLoadsWithoutScanning) {
  test::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb could not be started";

  pid_t first = start();
  const std::string window = window_id();
  EXPECT_TRUE(wait_for_files({"index.bin", "index.key", "index.sources", "index.exclusions"}))
      << test::slurp((dir_ / "log.txt").string());
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(close_and_wait(first, window), 0) << test::slurp((dir_ / "log.txt").string());
  const std::string key = test::slurp((settings_dir() / "index.key").string());
  EXPECT_NE(key.find((dir_ / "tree").string()), std::string::npos) << key;

  const auto saved = fs::last_write_time(settings_dir() / "index.bin");
  const std::string bytes = test::slurp((settings_dir() / "index.bin").string());
  std::ofstream(dir_ / "tree/added.txt") << "a";  // a scan would add it and save again

  pid_t second = start();
  const std::string window2 = window_id();
  std::this_thread::sleep_for(3s);  // a scan of this tree would be over long before
  EXPECT_EQ(close_and_wait(second, window2), 0) << test::slurp((dir_ / "log.txt").string());
  EXPECT_EQ(fs::last_write_time(settings_dir() / "index.bin"), saved);
  EXPECT_EQ(test::slurp((settings_dir() / "index.bin").string()), bytes);
}

// The session ends the program with a signal; before, it ended at once and a
// deletion that live monitoring had applied was back at the next start.
TEST_F(WindowIndexRun, EndSignalLostTheLiveChangesInsteadOfClosingAndSaving) {
  test::XvfbDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb could not be started";
  const std::pair<int, const char*> cases[] = {
      {SIGTERM, "gone-on-term.txt"}, {SIGINT, "gone-on-int.txt"}, {SIGHUP, "gone-on-hup.txt"}};
  for (const auto& [signal, name] : cases) std::ofstream(dir_ / "tree" / name) << "g";

  for (const auto& [signal, name] : cases) {
    SCOPED_TRACE(name);
    const pid_t pid = start();
    window_id();
    ASSERT_TRUE(wait_for_files({"index.bin", "index.key", "index.sources", "index.exclusions"}));
    ASSERT_TRUE(saved_names().contains(name)) << ::testing::PrintToString(saved_names());
    std::this_thread::sleep_for(2s);  // the index is loaded or built, live monitoring watches
    fs::remove(dir_ / "tree" / name);
    std::this_thread::sleep_for(2s);  // live monitoring applies the deletion in memory
    ASSERT_EQ(kill(pid, signal), 0);
    EXPECT_EQ(wait_for_exit(pid), 0) << test::slurp((dir_ / "log.txt").string());
    const std::set<std::string> names = saved_names();
    EXPECT_FALSE(names.contains(name)) << "the final save wrote the deletion";
    EXPECT_TRUE(names.contains("report.txt"));
  }
}

}  // namespace
}  // namespace nv
