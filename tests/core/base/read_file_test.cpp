/*
 * Tests read_file on files made in a temporary folder: what it refuses, how the byte limit and the
 * magic prefix are judged, and which error kind or message comes back. The refusal cases go
 * through read_unblocked, so a call stuck on a FIFO is reported as a failure instead of hanging
 * the run. The permission check has two halves: one test starts the other by name in a process of
 * its own, and in an ordinary run that other test skips itself.
 */
#include "core/base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/unprivileged_case.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file of `size` bytes that takes no disk space.
void write_sparse(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Growing an empty file with ftruncate leaves a hole: the size is reported in full, but no data
  // blocks are written.
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

// read_file on another thread; a call that blocks is released by opening the
// FIFO's writing end, and fails the test.
Result<std::string> read_unblocked(const std::string& path, const std::string& fifo, std::uint64_t limit,
                                   std::string_view magic = {}) {
  // The lambda holds references to this function's parameters, which is sound because get() below
  // waits for the thread before they go away.
  auto read = std::async(std::launch::async, [&] { return read_file(path, limit, magic); });
  if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // With O_NONBLOCK this open fails at once when nobody is reading the FIFO, so the rescue
    // cannot block as well. If a reader is waiting, the open lets it go on, and the close then
    // gives it end of file.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    ADD_FAILURE() << path << " blocked";
  }
  return read.get();
}

TEST(ReadFile, OnlyRegularFilesAreRead) {
  testing::TempDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir / "fifo-link");
  fs::create_symlink("/dev/zero", dir / "zero-link");
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "missing", dir / "dangling");
  struct Case {
    std::string path;
    IoErrorKind kind;
    const char* message;  // empty: any
  } cases[] = {
      {fifo, IoErrorKind::invalid_data, kNotRegularFile},
      {dir / "fifo-link", IoErrorKind::invalid_data, kNotRegularFile},
      {"/dev/zero", IoErrorKind::invalid_data, kNotRegularFile},
      {dir / "zero-link", IoErrorKind::invalid_data, kNotRegularFile},
      {"/dev/null", IoErrorKind::invalid_data, kNotRegularFile},
      {dir / "folder", IoErrorKind::invalid_data, kNotRegularFile},
      {dir / "missing", IoErrorKind::not_found, ""},
      {dir / "dangling", IoErrorKind::not_found, ""},
  };
  for (const auto& c : cases) {
    auto r = read_unblocked(c.path, fifo, kSmallFileLimit);
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().kind(), c.kind) << c.path << ": " << r.error().message();
    if (*c.message) {
      EXPECT_EQ(r.error().message(), c.message) << c.path;
    }
  }
}

TEST(ReadFile, SizeLimitIsJudgedBeforeReading) {
  testing::TempDir dir;
  // 8 GiB without disk space: refused by its size, so no time or memory goes
  // into it.
  write_sparse(dir / "huge.ini", off_t{8} << 30);
  auto huge = read_file(dir / "huge.ini");
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().message(), kFileTooLarge);

  // The limit is inclusive: ten bytes pass a limit of 10 and fail a limit of 9. An error would
  // turn into "?", which no case expects.
  write_file(dir / "ten", "0123456789");
  EXPECT_EQ(read_file(dir / "ten", 10).value_or("?"), "0123456789");
  auto over = read_file(dir / "ten", 9);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), kFileTooLarge);
  write_file(dir / "empty", "");
  EXPECT_EQ(read_file(dir / "empty", 0).value_or("?"), "");
}

TEST(ReadFile, MagicIsCheckedFirst) {
  testing::TempDir dir;
  write_file(dir / "good", "IFS1rest");
  write_file(dir / "other", "IFX4rest");
  // Two bytes cannot hold the four-byte magic, and the result is the same kWrongMagic as for four
  // wrong bytes.
  write_file(dir / "short", "IF");
  EXPECT_EQ(read_file(dir / "good", 100, "IFS1").value_or("?"), "IFS1rest");
  for (const char* name : {"other", "short"}) {
    auto r = read_file(dir / name, 100, "IFS1");
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().message(), kWrongMagic) << name;
  }
}

TEST(ReadFile, UnreadableFileGivesPermissionDenied) {
  EXPECT_EQ(testing::run_unprivileged_case("ReadingAnUnreadableFileIsDenied", "-"), testing::kCasePassed);
}

TEST(Unprivileged, ReadingAnUnreadableFileIsDenied) {
  if (testing::unprivileged_case_dir() == nullptr) GTEST_SKIP() << "runs in a process of its own";
  {
    testing::TempDir dir;
    write_file(dir / "secret", "a");
    // With no permission bits even the owner is refused, but root is not, hence the unprivileged
    // process.
    fs::permissions(dir / "secret", fs::perms::none);
    auto r = read_file(dir / "secret");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), IoErrorKind::permission_denied);
  }
  // Called after the inner block, so the temporary folder is already destroyed; a failed ASSERT
  // above returns before this call.
  testing::finish_unprivileged_case();
}

}  // namespace
}  // namespace nv
