/*
 * Exercises the private folder in which each opened file gets a subfolder of its own. One path
 * runs from cleaning a file name, through preparing the folder and a fresh subfolder, to removing
 * that subfolder; another sweeps old subfolders by modification time. The tests that touch the
 * disk build their trees inside their own TempDir, and the sweep is handed a fixed clock value, so
 * ages are exact. The last test works on environment variables instead and has to put them back,
 * because the whole process shares them.
 */
#include "core/actions/open_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace nv {
namespace {

using nv::testing::TempDir;

// lstat looks at the entry itself, so a link counts as present even when its target is gone. With
// stat, a dangling link would look the same as a removed one.
bool exists_no_follow(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// AT_SYMLINK_NOFOLLOW ages the link itself; without it the link's target would get the old time
// and the link would stay new.
void touch_dir_time(const std::string& path, std::int64_t t) {
  struct timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string file_name_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

TEST(SanitizeFileName, ReplacesControlAndReservedCharacters) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"a:b?.txt", "a_b_.txt"},
      {"x\"y*z<w>|v\\u/t", "x_y_z_w__v_u_t"},
      {"tab\there", "tab_here"},
      {"del\x7F", "del_"},
      {"c1\u0085control", "c1_control"},
      {"\u00A0nbsp stays", "\u00A0nbsp stays"},
      {"\u0645\u0644\u0641.txt", "\u0645\u0644\u0641.txt"},
  };
  // Each replaced character gives its own underscore, so the adjacent > and | become two, while
  // U+0085, two bytes in UTF-8, becomes one: replacement goes by character, not by byte.
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.in), c.want) << c.in;
}

TEST(PrepareOpenFilePath, NamesAndFreshSubfolders) {
  TempDir dir("nvfind-open");
  // The parent "deep" does not exist yet, so the call has to create more than the last path
  // component.
  const std::string base = dir / "deep/NelvoFind-open";
  struct Case {
    std::string name;
    std::string want;
  } cases[] = {
      {"a:b?.txt", "a_b_.txt"},
      {" . .. ", "file"},
      {" padded.txt ", "padded.txt"},
      {"..hidden.", "hidden"},
      {std::string(300, 'x') + ".pdf", std::string(251, 'x') + ".pdf"},
  };
  std::vector<std::string> folders;
  for (const auto& c : cases) {
    auto slot = prepare_open_file_path(base, c.name);
    ASSERT_TRUE(slot) << slot.error().message();
    // The 300-letter stem is cut so that the whole name has 255 bytes: 251 letters plus the 4 of
    // ".pdf". A name of nothing but dots and spaces has nothing left after trimming, hence "file".
    EXPECT_EQ(file_name_of(slot->file), c.want) << c.name;
    EXPECT_EQ(slot->file, slot->folder + "/" + c.want);
    EXPECT_FALSE(exists_no_follow(slot->file)) << "the file is the caller's to create";
    struct stat st {};
    ASSERT_EQ(::stat(slot->folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    folders.push_back(slot->folder);
  }
  // std::unique collapses only neighbours, so sorting has to come first for a duplicate to show.
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(std::unique(folders.begin(), folders.end()), folders.end()) << "one subfolder per request";
  struct stat st {};
  ASSERT_EQ(::stat(base.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  remove_open_subfolder(folders[0]);
  EXPECT_FALSE(exists_no_follow(folders[0]));
  EXPECT_TRUE(exists_no_follow(folders[1]));
}

TEST(PrepareOpenFilePath, ModeIsSetBackTo0700) {
  TempDir dir("nvfind-open");
  const std::string base = dir / "NelvoFind-open";
  ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
  // The umask can take bits away from mkdir's mode but not from chmod's, so this makes sure the
  // folder really starts at 0777.
  ASSERT_EQ(::chmod(base.c_str(), 0777), 0);
  ASSERT_TRUE(prepare_open_file_path(base, "a.txt"));
  struct stat st {};
  ASSERT_EQ(::stat(base.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(CleanOpenFolder, DropsOnlyWhatIsMoreThanADayOld) {
  TempDir dir("nvfind-open");
  const std::string base = dir / "NelvoFind-open";
  ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
  const std::int64_t now = 2000000000;
  // Subfolders one second either side of the limit, with a file inside.
  for (const char* name : {"old", "limit"}) {
    ASSERT_EQ(::mkdir((base + "/" + name).c_str(), 0700), 0);
    ASSERT_EQ(::close(::open((base + "/" + name + "/f.txt").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  }
  ASSERT_EQ(::mkdir((base + "/future").c_str(), 0700), 0);
  // A file placed straight in the folder, a link to a victim folder, old.
  ASSERT_EQ(::close(::open((base + "/plain.txt").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  const std::string victim = dir / "victim";
  ASSERT_EQ(::mkdir(victim.c_str(), 0700), 0);
  ASSERT_EQ(::close(::open((victim + "/keep.txt").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  ASSERT_EQ(::symlink(victim.c_str(), (base + "/link").c_str()), 0);

  // Times are set after the files exist, since creating f.txt renews its folder's modification
  // time and would undo the ageing.
  touch_dir_time(base + "/old", now - kOpenFolderKeepSeconds - 1);
  touch_dir_time(base + "/limit", now - kOpenFolderKeepSeconds);
  touch_dir_time(base + "/future", now + 5000);
  touch_dir_time(base + "/plain.txt", now - 10 * kOpenFolderKeepSeconds);
  touch_dir_time(base + "/link", now - 10 * kOpenFolderKeepSeconds);

  const int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  clean_open_folder(fd, now);
  ::close(fd);
  EXPECT_FALSE(exists_no_follow(base + "/old")) << "86,401 s old";
  EXPECT_TRUE(exists_no_follow(base + "/limit/f.txt")) << "exactly 86,400 s is not older";
  EXPECT_TRUE(exists_no_follow(base + "/future"));
  EXPECT_TRUE(exists_no_follow(base + "/plain.txt")) << "plain files stay however old";
  EXPECT_FALSE(exists_no_follow(base + "/link")) << "the link is removed as a link";
  EXPECT_TRUE(exists_no_follow(victim + "/keep.txt")) << "never through it";
}

TEST(PrepareOpenFilePath, RefusesALinkedOrForeignFolder) {
  TempDir dir("nvfind-open");
  const std::string target = dir / "elsewhere";
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  const std::string linked = dir / "linked";
  ASSERT_EQ(::symlink(target.c_str(), linked.c_str()), 0);
  auto r = prepare_open_file_path(linked, "a.txt");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), IoErrorKind::permission_denied);
  EXPECT_NE(r.error().message().find("symbolic link"), std::string::npos) << r.error().message();
  // The listing still holds just the two entries made above, so the refusal created nothing next
  // to the link.
  EXPECT_TRUE(dir.names() == (std::vector<std::string>{"elsewhere", "linked"}));

  const std::string file = dir / "file";
  ASSERT_EQ(::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  auto not_folder = prepare_open_file_path(file, "a.txt");
  ASSERT_FALSE(not_folder);

  // GTEST_SKIP returns from the test, so an ordinary user still gets the checks above and misses
  // only the ownership part. Checks that do not need root belong before this line.
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user needs root to make";
  const std::string foreign = dir / "foreign";
  ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
  ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  auto f = prepare_open_file_path(foreign, "a.txt");
  ASSERT_FALSE(f);
  EXPECT_NE(f.error().message().find("another user"), std::string::npos) << f.error().message();
  struct stat st {};
  ASSERT_EQ(::stat(foreign.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u) << "left as it was";
}

TEST(PrivateOpenFolder, PerUserPlace) {
  const char* runtime = ::getenv("XDG_RUNTIME_DIR");
  // A copy is needed because a later setenv or unsetenv may invalidate the pointer from getenv.
  // Afterwards the pointers only tell whether the variable was set.
  const std::string saved_runtime = runtime ? runtime : "";
  const char* tmp = ::getenv("TMPDIR");
  const std::string saved_tmp = tmp ? tmp : "";

  ::setenv("XDG_RUNTIME_DIR", "/run/user/1000/", 1);
  EXPECT_EQ(private_open_folder(), "/run/user/1000/NelvoFind-open");
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", "/var/tmp", 1);
  // The user id is part of the name here, unlike under XDG_RUNTIME_DIR, because a temporary
  // directory can be shared between users.
  EXPECT_EQ(private_open_folder(), "/var/tmp/NelvoFind-open-" + std::to_string(::geteuid()));
  ::setenv("TMPDIR", "relative", 1);
  EXPECT_EQ(private_open_folder(), "/tmp/NelvoFind-open-" + std::to_string(::geteuid()));

  // No else branch is needed: the variable is already unset by now. The EXPECT checks do not end
  // the test, so restoring happens even after a mismatch.
  if (runtime) ::setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
  if (tmp)
    ::setenv("TMPDIR", saved_tmp.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace nv
