// The plain steps of the bulk file operations on real trees: cleaning the
// paths, copying, moving (on one file system and across two), the trash
// through a stand-in `gio`, and the export file.
#include "core/actions/file_operations.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace nv {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// checks that the file is there.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// text is on file when this returns.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// One text serves several refusals below: roots, relative and empty paths, dot components, and
// mount points.
const std::string kRootRefusal =
    "Select files or folders inside a drive; drive and share roots cannot be moved, copied or deleted.";

TEST(ValidateOperationPaths, RefusesRootsRelativeDotsAndNulThenDropsRepeatsAndNesting) {
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> want;
    // Empty when the paths must be accepted; otherwise the expected error, and `want` is not
    // looked at.
    std::string refusal;
  };
  // One bad path refuses the whole list, as "/ok" beside the NUL case shows. That string is built
  // with its length, 4, because a plain literal would end at the NUL and test "/a" instead.
  // Survivors keep their order: from "/a", "/a/b", "/a/b/c", "/d" the two inside "/a" go, leaving
  // "/a", "/d".
  const Case cases[] = {
      {{"/a/b", "/c"}, {"/a/b", "/c"}, ""},
      {{"/a", "/a/b", "/a/b/c", "/d"}, {"/a", "/d"}, ""},
      {{"/a/b/c", "/a"}, {"/a"}, ""},                // the inner one first: still dropped
      {{"/a", "/a/", "/a//"}, {"/a"}, ""},           // one path, written three ways
      {{"/ab", "/a"}, {"/ab", "/a"}, ""},            // "/ab" is not inside "/a"
      {{"/a/b", "/a/b", "/x"}, {"/a/b", "/x"}, ""},  // repeats
      {{"/"}, {}, kRootRefusal},
      {{"///"}, {}, kRootRefusal},
      {{"relative/x"}, {}, kRootRefusal},
      {{""}, {}, kRootRefusal},
      {{"/a/./b"}, {}, kRootRefusal},
      {{"/a/../b"}, {}, kRootRefusal},
      {{"/ok", std::string("/a\0b", 4)}, {}, "Invalid file path."},
      {{"/..."}, {"/..."}, ""},  // a name of three dots is a name
  };
  for (const Case& c : cases) {
    const auto got = validate_operation_paths(c.in);
    // The brackets keep an empty path visible in a failure message.
    std::string shown;
    for (const auto& p : c.in) shown += "[" + p + "]";
    if (c.refusal.empty()) {
      ASSERT_TRUE(got) << shown << ": " << got.error();
      EXPECT_EQ(*got, c.want) << shown;
    } else {
      ASSERT_FALSE(got) << shown;
      EXPECT_EQ(got.error(), c.refusal) << shown;
    }
  }
}

TEST(CopyRecursive, CopiesFilesFoldersAndLinksAndOverwritesNothing) {
  TempDir dir("nvfind-copy");
  const std::string src = dir / "src";
  fs::create_directories(src + "/sub/deeper");
  write_file(src + "/a.txt", "alpha");
  write_file(src + "/sub/deeper/b.bin", std::string(300000, 'x'));
  ::chmod((src + "/a.txt").c_str(), 0640);
  // One link has a relative target and the other points nowhere. Both must be copied as links with
  // the same text: following the second would fail the whole copy.
  fs::create_symlink("a.txt", src + "/link");
  fs::create_symlink("/nowhere/at/all", src + "/dangling");

  ASSERT_TRUE(copy_recursive(src, dir / "dst"));
  EXPECT_EQ(read_all(dir / "dst/a.txt"), "alpha");
  EXPECT_EQ(read_all(dir / "dst/sub/deeper/b.bin"), std::string(300000, 'x'));
  // The mask leaves only the nine read, write and execute bits for the comparison with 0640.
  EXPECT_EQ(fs::status(dir / "dst/a.txt").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_TRUE(fs::is_symlink(dir / "dst/link"));
  EXPECT_EQ(fs::read_symlink(dir / "dst/link"), "a.txt");
  EXPECT_EQ(fs::read_symlink(dir / "dst/dangling"), "/nowhere/at/all");

  // A single file, and a link copied as a link.
  ASSERT_TRUE(copy_recursive(src + "/a.txt", dir / "one.txt"));
  EXPECT_EQ(read_all(dir / "one.txt"), "alpha");
  ASSERT_TRUE(copy_recursive(src + "/link", dir / "link-copy"));
  EXPECT_TRUE(fs::is_symlink(dir / "link-copy"));

  // An existing target is never touched.
  write_file(dir / "taken.txt", "mine");
  EXPECT_FALSE(copy_recursive(src + "/a.txt", dir / "taken.txt"));
  EXPECT_EQ(read_all(dir / "taken.txt"), "mine");
  // An existing folder is refused as a whole; the copy is not merged into it.
  EXPECT_FALSE(copy_recursive(src, dir / "dst"));
  EXPECT_EQ(read_all(dir / "dst/a.txt"), "alpha");

  // A FIFO is a special file.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const auto special = copy_recursive(dir / "pipe", dir / "pipe-copy");
  ASSERT_FALSE(special);
  EXPECT_EQ(special.error().message(), "Special files cannot be copied.");
  // The refusal must not leave an empty target behind.
  EXPECT_FALSE(fs::exists(dir / "pipe-copy"));
}

// A tree whose deepest path is about 10,000 bytes: far past PATH_MAX, so
// only a walk by descriptors can copy or remove it.
TEST(CopyRecursive, CopiesPathsLongerThanPathMax) {
  TempDir dir("nvfind-copy-deep");
  // 200 bytes is a legal length for one name. It is the joined path that grows too long.
  const std::string name(200, 'd');
  std::string rel;
  {
    std::string at = dir / "src";
    ASSERT_EQ(::mkdir(at.c_str(), 0777), 0);
    int fd = ::open(at.c_str(), O_RDONLY | O_DIRECTORY);
    // Each level is made and opened relative to its parent's descriptor, since the full path would
    // soon fail with ENAMETOOLONG. The parent is closed once the child is open, so only one
    // descriptor is held at a time.
    for (int i = 0; i < 50; ++i) {
      ASSERT_EQ(::mkdirat(fd, name.c_str(), 0777), 0);
      const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
      rel += "/" + name;
    }
    const int f = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(f, "deep", 4), 4);
    ::close(f);
    ::close(fd);
  }
  // Each level adds a slash and 200 letters, so 50 levels give 10,050 bytes, not counting the
  // temporary folder's own path.
  ASSERT_GT(rel.size(), 10000u);
  const auto copied = copy_recursive(dir / "src", dir / "dst");
  ASSERT_TRUE(copied) << copied.error().message();
  // Read it back by walking down.
  int fd = ::open((dir / "dst").c_str(), O_RDONLY | O_DIRECTORY);
  // Stops at the first level that is missing, which leaves fd at -1 for the check below.
  for (int i = 0; i < 50 && fd >= 0; ++i) {
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
  }
  ASSERT_GE(fd, 0);
  struct stat st {};
  EXPECT_EQ(::fstatat(fd, "deep.txt", &st, 0), 0);
  EXPECT_EQ(st.st_size, 4);
  ::close(fd);
}

TEST(RunFileOperation, MoveOnOneFileSystemRenamesKeepingInodeAndTime) {
  TempDir dir("nvfind-move");
  fs::create_directories(dir / "from/folder/inner");
  fs::create_directories(dir / "to");
  write_file(dir / "from/file.txt", "f");
  write_file(dir / "from/folder/inner/x", "x");
  struct stat before {};
  ASSERT_EQ(::stat((dir / "from/file.txt").c_str(), &before), 0);
  // A time far in the past, so that a move which gave the file the current time would be noticed.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, (dir / "from/file.txt").c_str(), old, 0);

  const auto out = run_file_operation(FileOperation::move, {dir / "from/file.txt", dir / "from/folder"}, dir / "to");
  ASSERT_FALSE(out.failure) << *out.failure;
  struct stat after {};
  ASSERT_EQ(::stat((dir / "to/file.txt").c_str(), &after), 0);
  // The same inode means that the file was renamed. A copy followed by a removal would have made a
  // new one.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(read_all(dir / "to/folder/inner/x"), "x");
  EXPECT_FALSE(fs::exists(dir / "from/file.txt"));
  EXPECT_FALSE(fs::exists(dir / "from/folder"));
  // Each touched folder once: the sources' folder, then the destination.
  ASSERT_EQ(out.touched_folders.size(), 2u);
  // Both sources lie in the same folder, which is listed once, so two entries are enough for the
  // whole move.
  EXPECT_EQ(out.touched_folders[0], dir / "from");
}

TEST(RunFileOperation, AMoveThatFailsHalfwayKeepsWhatMovedAndNamesBothSides) {
  TempDir dir("nvfind-move-half");
  fs::create_directories(dir / "from");
  fs::create_directories(dir / "to");
  write_file(dir / "from/1.txt", "one");
  write_file(dir / "from/2.txt", "two");
  write_file(dir / "to/2.txt", "already here");
  // The paths are handled in order: 1.txt moves, then 2.txt meets a file of its own name. Nothing
  // is overwritten and the first move is not undone.
  const auto out = run_file_operation(FileOperation::move, {dir / "from/1.txt", dir / "from/2.txt"}, dir / "to");
  ASSERT_TRUE(out.failure);
  // rfind with position 0 tests for a prefix. The text after it depends on the error, so only the
  // fixed parts are compared.
  EXPECT_EQ(out.failure->rfind("Could not finish the operation: ", 0), 0u) << *out.failure;
  EXPECT_NE(out.failure->find(". Some items may have been processed."), std::string::npos);
  EXPECT_EQ(read_all(dir / "to/1.txt"), "one");
  EXPECT_FALSE(fs::exists(dir / "from/1.txt"));
  EXPECT_EQ(read_all(dir / "to/2.txt"), "already here");
  EXPECT_EQ(read_all(dir / "from/2.txt"), "two");
  const std::vector<std::string> both = {dir / "from", dir / "to"};
  // Both folders are reported in spite of the failure, because the first file did leave one and
  // enter the other.
  EXPECT_EQ(out.touched_folders, both);
}

// /dev/shm is a tmpfs: a second file system beside the temporary folder's
// (when the temporary folder is not itself on a tmpfs).
std::optional<std::string> second_file_system(const std::string& first) {
  struct stat a {}, b {};
  // Different device numbers mean different file systems, where a rename fails with EXDEV and a
  // move has to copy and then remove.
  if (::stat(first.c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev) return std::nullopt;
  if (::access("/dev/shm", W_OK) != 0) return std::nullopt;
  return std::string("/dev/shm");
}

TEST(RunFileOperation, AMoveAcrossFileSystemsKeepsTimesAndLeavesWhatAppearedMeanwhile) {
  TempDir dir("nvfind-move-xfs");
  const auto other = second_file_system(dir.path());
  if (!other) GTEST_SKIP() << "no second file system beside " << dir.path();
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/dev/shm/nvfind-move-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dest = tmpl;
  fs::create_directories(dir / "from/folder/sub");
  write_file(dir / "from/folder/sub/a.txt", "a");
  write_file(dir / "from/plain.txt", "p");
  // The times are set after the files are written, since creating a.txt inside sub would have
  // given sub a new modification time.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, (dir / "from/plain.txt").c_str(), old, 0);
  ::utimensat(AT_FDCWD, (dir / "from/folder/sub").c_str(), old, 0);

  FileOperationHooks hooks;
  // Runs for each source between its copy and its removal, the moment when another program could
  // still add something. The new file comes too late to be copied, so removing it would lose it.
  hooks.before_removal = [&](const std::string& source) {
    if (source == dir / "from/folder") write_file(dir / "from/folder/sub/new.txt", "arrived meanwhile");
  };
  const auto out =
      run_file_operation(FileOperation::move, {dir / "from/plain.txt", dir / "from/folder"}, dest, nullptr, hooks);
  // plain.txt moved, with its time; the folder was copied, but its removal
  // stopped at the file that arrived meanwhile, which stays.
  EXPECT_EQ(read_all(dest + "/plain.txt"), "p");
  struct stat st {};
  ASSERT_EQ(::stat((dest + "/plain.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  ASSERT_EQ(::stat((dest + "/folder/sub").c_str(), &st), 0);
  // A folder's time changes whenever an entry is made in it, so it has to be set after its
  // contents were copied.
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_FALSE(fs::exists(dir / "from/plain.txt"));
  EXPECT_EQ(read_all(dest + "/folder/sub/a.txt"), "a");
  // What was copied is gone from the source. Only the new file, and the folders that hold it,
  // stay.
  EXPECT_FALSE(fs::exists(dir / "from/folder/sub/a.txt"));
  EXPECT_EQ(read_all(dir / "from/folder/sub/new.txt"), "arrived meanwhile");
  // Everything asked for was copied, but a source that could not be fully removed still counts as
  // a failure.
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->rfind("Could not finish the operation: ", 0), 0u) << *out.failure;
  // This folder lies outside `dir`, so it is removed here by hand.
  fs::remove_all(dest);
}

TEST(RunFileOperation, CopyRefusesADestinationInsideASelectedFolderAndMountPoints) {
  TempDir dir("nvfind-copy-refuse");
  fs::create_directories(dir / "a/b");
  // A copy into its own subfolder would keep meeting the files it had just made. The folder itself
  // is refused as a destination for the same reason.
  auto out = run_file_operation(FileOperation::copy, {dir / "a"}, dir / "a/b");
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(*out.failure, "Choose a destination outside the selected folders.");
  out = run_file_operation(FileOperation::copy, {dir / "a"}, dir / "a");
  // value_or turns "no failure" into an empty text, so an operation that wrongly succeeds fails
  // the comparison and does not dereference an empty optional.
  EXPECT_EQ(out.failure.value_or(""), "Choose a destination outside the selected folders.");
  out = run_file_operation(FileOperation::copy, {dir / "a"}, dir / "missing");
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->rfind("Cannot open destination: ", 0), 0u) << *out.failure;
  // /proc is a mount point: never copied, moved or trashed.
  EXPECT_TRUE(is_mount_point("/proc"));
  EXPECT_FALSE(is_mount_point(dir / "a"));
  for (FileOperation op : {FileOperation::copy, FileOperation::move, FileOperation::trash}) {
    // "/proc" is a well-formed absolute path, so its spelling alone gives no reason to refuse it.
    // It is turned down as a mount point, with the same text as a root.
    out = run_file_operation(op, {"/proc"}, dir.path());
    EXPECT_EQ(out.failure.value_or(""), kRootRefusal);
  }
  // None of the refused operations put anything into the folder.
  EXPECT_TRUE(fs::is_empty(dir / "a/b"));
}

TEST(SplitTrashArguments, KeepsOrderAndEveryPathWithinTheLimit) {
  const std::vector<std::string> paths = {"/a", "/bb", "/ccc", "/dddd"};
  // What one argument costs beyond its letters: a pointer in argv and the closing NUL, so 9 bytes
  // where pointers take 8.
  const std::size_t per = sizeof(char*) + 1;
  // With 8-byte pointers the limit is 23. "/a" costs 11 and "/bb" 12, which fills it exactly, so
  // the limit itself is still allowed. "/ccc" costs 13 and "/dddd" 14, together 27, so each gets a
  // group of its own.
  auto groups = split_trash_arguments(paths, 2 + per + 3 + per);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0], (std::vector<std::string>{"/a", "/bb"}));
  EXPECT_EQ(groups[1], (std::vector<std::string>{"/ccc"}));
  EXPECT_EQ(groups[2], (std::vector<std::string>{"/dddd"}));
  EXPECT_EQ(split_trash_arguments(paths, 1 << 20).size(), 1u);
  // A path that is too long by itself is passed on in its own group, not dropped. The run may then
  // fail, but the path is not lost silently.
  EXPECT_EQ(split_trash_arguments({"/a-path-longer-than-the-limit"}, 4).size(), 1u);
  // No paths means no groups, and not one empty group that would start the program without files.
  EXPECT_TRUE(split_trash_arguments({}, 100).empty());
}

// A stand-in `gio` first on PATH: records each run's arguments, one line
// each, and exits with the status in a file.
class FakeGio {
 public:
  FakeGio() {
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    std::ofstream script(dir_ / "gio");
    // Each argument is followed by a "|", so a path with a space still shows as one argument. The
    // status file is read at each run and counts as 0 while it is missing.
    script << "#!/bin/sh\nprintf '%s|' \"$@\" >> '" << (dir_ / "log") << "'\necho >> '" << (dir_ / "log")
           << "'\nexit $(cat '" << (dir_ / "status") << "' 2>/dev/null || echo 0)\n";
    // Closing writes out the buffered text, and Linux refuses to run a file that is still open for
    // writing.
    script.close();
    ::chmod((dir_ / "gio").c_str(), 0755);
    ::setenv("PATH", (dir_.path() + ":" + old_path_).c_str(), 1);
  }
  ~FakeGio() { ::setenv("PATH", old_path_.c_str(), 1); }
  // Holds for the runs that follow, until it is called again.
  void exit_with(int status) { std::ofstream(dir_ / "status") << status; }
  std::string log() const { return read_all(dir_ / "log"); }

 private:
  TempDir dir_{"nvfind-fake-gio"};
  std::string old_path_;
};

TEST(RunFileOperation, TrashRunsGioOnceWithEveryPathAndReportsItsStatus) {
  TempDir dir("nvfind-trash");
  write_file(dir / "a", "");
  write_file(dir / "b c", "");
  FakeGio gio;
  auto out = run_file_operation(FileOperation::trash, {dir / "a", dir / "b c"}, {});
  EXPECT_FALSE(out.failure);
  // One line in the log means one run for both paths. The "--" ends the options, so what follows
  // can only be taken as a file name.
  EXPECT_EQ(gio.log(), "trash|--|" + (dir / "a") + "|" + (dir / "b c") + "|\n");
  // Both files share a folder, so it is reported once.
  EXPECT_EQ(out.touched_folders, std::vector<std::string>{dir.path()});
  gio.exit_with(2);
  out = run_file_operation(FileOperation::trash, {dir / "a"}, {});
  EXPECT_EQ(out.failure.value_or(""),
            "Could not move items to Trash (exit status: 2). Some items may have been processed.");
  FileOperationHooks missing;
  // A program that cannot be started at all gives a different message: a colon and the reason,
  // where a program that ran and failed gives its exit status.
  missing.trash_program = dir / "no-such-gio";
  out = run_file_operation(FileOperation::trash, {dir / "a"}, {}, nullptr, missing);
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->rfind("Could not move items to Trash: ", 0), 0u) << *out.failure;
}

// Hands out the paths one at a time and returns false when there are no more. The position sits
// behind a shared pointer, so copies of the function go on from the same place. The paths are
// captured by value, so a temporary list may be passed in.
std::function<bool(std::string&)> lines_of(const std::vector<std::string>& paths) {
  auto at = std::make_shared<std::size_t>(0);
  return [paths, at](std::string& out) {
    if (*at >= paths.size()) return false;
    out = paths[(*at)++];
    return true;
  };
}

TEST(ExportPathsToFile, WritesOneLineAPathAndReplacesTheOldFileWhole) {
  TempDir dir("nvfind-export");
  // The export treats a path as plain bytes: one inside an archive, a remote address and a name
  // that is not UTF-8 must all come out exactly as they went in.
  const std::vector<std::string> paths = {"/home/me/a.txt", "/data/archive.zip/inner/b.txt",
                                          "sftp://me@host:22/srv/c", "/odd/name\xFF"};
  const auto n = export_paths_to_file(dir / "list.txt", lines_of(paths));
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 4u);
  EXPECT_EQ(read_all(dir / "list.txt"),
            "/home/me/a.txt\n/data/archive.zip/inner/b.txt\nsftp://me@host:22/srv/c\n/odd/name\xFF\n");
  // Over an existing file: its mode is kept; no temporary is left.
  ::chmod((dir / "list.txt").c_str(), 0600);
  ASSERT_TRUE(export_paths_to_file(dir / "list.txt", lines_of({"/x"})));
  EXPECT_EQ(read_all(dir / "list.txt"), "/x\n");
  EXPECT_EQ(fs::status(dir / "list.txt").permissions() & fs::perms::all, fs::perms(0600));
  // Also shows that replacing the file left nothing else in the folder.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"list.txt"});
  // Nothing selected: an empty file, zero lines.
  EXPECT_EQ(export_paths_to_file(dir / "empty.txt", lines_of({})).value_or(99), 0u);
  // A link is written through, in place.
  fs::create_symlink("real.txt", dir / "via-link.txt");
  ASSERT_TRUE(export_paths_to_file(dir / "via-link.txt", lines_of({"/y"})));
  EXPECT_TRUE(fs::is_symlink(dir / "via-link.txt"));
  EXPECT_EQ(read_all(dir / "real.txt"), "/y\n");
  // A missing folder is an error; the export does not create it.
  EXPECT_FALSE(export_paths_to_file(dir / "no-such-folder/list.txt", lines_of({"/z"})));
}

// A write that fails halfway (the file size limit, which binds root too)
// leaves the old file as it was and no temporary beside it.
TEST(ExportPathsToFile, AFailedExportKeepsTheOldFile) {
  TempDir dir("nvfind-export-fail");
  write_file(dir / "list.txt", "the old list\n");
  // The size limit applies to a whole process, and a lowered hard limit cannot be raised again
  // without privilege, so a child takes it and the test process stays as it was.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // SIGXFSZ is ignored because its default action kills the process; ignored, the write fails with
  // EFBIG and the export can clean up. The child leaves through _exit, so it never returns into
  // the test runner or destroys `dir`, whose folder the parent still needs.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{20000, 20000};
    ::setrlimit(RLIMIT_FSIZE, &small);
    // 27 letters and a newline, 5,000 times, make 140,000 bytes, well past the limit of 20,000.
    std::vector<std::string> many(5000, "/a/path/that/fills/the/file");
    ::_exit(export_paths_to_file(dir / "list.txt", lines_of(many)) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // 3 is the child's sign that the export reported failure. A child killed by a signal would
  // already have failed the check above.
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(read_all(dir / "list.txt"), "the old list\n");
  // The unfinished temporary must be gone too, so the old list is the only name left.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"list.txt"});
}

}  // namespace
}  // namespace nv
