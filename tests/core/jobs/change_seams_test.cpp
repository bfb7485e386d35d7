// The change applier with the real compressed-file listing: a zip written by
// Python's zipfile, changed on disk, listed again.
#include "core/jobs/change_seams.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/archive/archive_fixtures.h"
#include "core/jobs/relist_fixture.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

// The size and both times of a file.
struct FileStamp {
  off_t size = 0;
  timespec times[2]{};
};

FileStamp stamp_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_size, {st.st_atim, st.st_mtim}};
}

TEST(ChangeSeams, AChangedZipIsListedAgainWithItsNewMembers) {
  nv::testing::TempDir dir("nvfind-change-zip");
  const std::string root = dir / "tree";
  testing::make_folder(root);
  const std::string zip = root + "/photos.zip";
  testing::write_zip(dir.path(), zip, {{"2021/a.jpg", "aaaa"}, {"2021/b.jpg", "bb"}});
  // Beside it, a zip that stays as it is to the applier: same size, same time.
  const std::string kept = root + "/kept.zip";
  testing::write_zip(dir.path(), kept, {{"inside.txt", "kept"}});
  ExclusionMatcher m;
  m.index_archives = true;
  SharedIndex index = testing::scan_tree(root, m);
  auto progress = new_index_progress();
  list_archives_into_index(index, *progress, m);
  ASSERT_TRUE(testing::live_paths(index).contains(zip + "/2021/a.jpg"));

  ASSERT_TRUE(testing::live_paths(index).contains(kept + "/inside.txt"));

  testing::write_zip(dir.path(), zip, {{"2022/c.jpg", "ccccccc"}, {"notes/", ""}});
  ::utimensat(AT_FDCWD, zip.c_str(), nullptr, 0);
  // Its bytes are no zip any more, but its size and time are those the index
  // holds: were it opened, it would lose its member and count as a failure.
  const FileStamp before = stamp_of(kept);
  testing::write_bytes(kept, std::string(static_cast<std::size_t>(before.size), 'x'));
  ASSERT_EQ(::utimensat(AT_FDCWD, kept.c_str(), before.times, 0), 0);
  auto r = apply_changed_folders(index, std::vector<std::string>{root}, m, *progress, change_seams({}));
  ASSERT_TRUE(r) << r.error().message();
  const auto paths = testing::live_paths(index);
  EXPECT_FALSE(paths.contains(zip + "/2021/a.jpg"));
  EXPECT_FALSE(paths.contains(zip + "/2021"));
  EXPECT_TRUE(paths.contains(zip + "/2022/c.jpg"));
  EXPECT_TRUE(paths.contains(zip + "/notes"));
  EXPECT_TRUE(paths.contains(kept + "/inside.txt"));
  EXPECT_EQ(progress->archives_failed.load(), 0u);

  // Damaged now: the members go, the failure is counted, the call succeeds.
  testing::write_bytes(zip, "not a zip at all, and longer than before");
  r = apply_changed_folders(index, std::vector<std::string>{root}, m, *progress, change_seams({}));
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_FALSE(testing::live_paths(index).contains(zip + "/2022/c.jpg"));
  EXPECT_EQ(progress->archives_failed.load(), 1u);
}

}  // namespace
}  // namespace nv
