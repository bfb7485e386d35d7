/*
 * Exercises the reading of mount tables, from undoing the escapes in a path and sorting file
 * system types into local and network ones to the lists and sets built from whole tables. Most
 * tests pass table text in directly, so they do not depend on the machine. The cache tests also
 * supply the reader and the clock, which lets them step over the one minute limit without waiting.
 */
#include "core/scan/mounts.h"

#include <gtest/gtest.h>

#include "core/scan/scan_fixtures.h"

namespace nv {
namespace {

using testing::make_dir;
using testing::ScanTempDir;

TEST(Mounts, UnescapesKernelEscapesInOrder) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"/mnt/my\\040disk", "/mnt/my disk"},
      {"/mnt/a\\011b", "/mnt/a\tb"},
      {"/mnt/a\\012b", "/mnt/a\nb"},
      {"/mnt/a\\134b", "/mnt/a\\b"},
      // A backslash written as \134 followed by 040 stays a backslash and 040.
      {"/mnt/a\\134040", "/mnt/a\\040"},
      {"/plain", "/plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(unescape_mount_point(c.in), c.want) << c.in;
}

TEST(Mounts, LocalDiskTypesCompareExactly) {
  for (const char* t : {"ext4", "xfs", "btrfs", "vfat", "fuseblk", "ntfs3", "iso9660", "bcachefs"})
    EXPECT_TRUE(is_local_disk_fs_type(t)) << t;
  // Case matters here: "EXT4" is refused, whereas the network test accepts "NFS4" and
  // "FUSE.SSHFS". Plain "fuse" belongs to neither group.
  for (const char* t : {"EXT4", "tmpfs", "proc", "nfs", "fuse", "ext", ""}) EXPECT_FALSE(is_local_disk_fs_type(t)) << t;
}

TEST(Mounts, NetworkTypes) {
  for (const char* t : {"nfs", "NFS4", "cifs", "smb3", "sshfs", "9p", "glusterfs", "fuse.sshfs", "fuse.rclone",
                        "fuse.rclone.extra", "FUSE.SSHFS", "macfuse"})
    EXPECT_TRUE(is_network_fs_type(t)) << t;
  for (const char* t : {"fuse", "ext4", "nfs5", "fuse.gvfsd-fuse", "tmpfs", ""}) EXPECT_FALSE(is_network_fs_type(t)) << t;
}

TEST(Mounts, LocalMountPointsAreSortedUniqueAndExisting) {
  ScanTempDir tmp;
  make_dir(tmp / "b");
  make_dir(tmp / "a");
  make_dir(tmp / "with space");
  // The table lists b before a, so the expected order can only come from sorting. The folder
  // "gone" is never created, which is why its line must drop out, and the "\r\n" ending must not
  // hide that both "a" lines name the same folder.
  const std::string table = "/dev/sda1 " + tmp.path() + "/b ext4 rw 0 0\n" +   //
                            "/dev/sda2 " + tmp.path() + "/a xfs rw 0 0\r\n" +  //
                            "/dev/sda2 " + tmp.path() + "/a xfs rw 0 0\n" +    // mounted twice
                            "/dev/sda3 " + tmp.path() + "/gone ext4 rw 0 0\n" +
                            "/dev/sda4 " + tmp.path() + "/with\\040space btrfs rw 0 0\n" +
                            "tmpfs " + tmp.path() + " tmpfs rw 0 0\n" +  // not a disk type
                            "/dev/sda5 relative ext4 rw 0 0\n" +         // not absolute
                            "short line\n\n";
  std::vector<std::string> want = {tmp / "a", tmp / "b", tmp / "with space"};
  EXPECT_EQ(local_mount_points_in(table), want);
  EXPECT_TRUE(local_mount_points_in("").empty());
}

TEST(Mounts, PathSetComparesComponentByComponent) {
  PathSet set = network_mount_points_in(
      "server:/x /mnt/share nfs4 rw 0 0\n"
      "u@h: /mnt/ssh\\040home fuse.sshfs rw 0 0\n"
      "/dev/sda1 /mnt/disk ext4 rw 0 0\n");
  EXPECT_EQ(set.size(), 2u);
  // Repeated and trailing slashes are ignored, but this is no prefix test: "/mnt/share/x" lies
  // below a mount point and is still not contained.
  for (const char* p : {"/mnt/share", "/mnt/share/", "//mnt//share", "/mnt/ssh home"}) EXPECT_TRUE(set.contains(p)) << p;
  for (const char* p : {"/mnt/disk", "/mnt/shar", "/mnt/share/x", "/mnt"}) EXPECT_FALSE(set.contains(p)) << p;
  EXPECT_EQ(PathSet::normalize("/"), "/");
  EXPECT_EQ(PathSet::normalize("///"), "/");
}

TEST(Mounts, NetworkCacheReadsAtMostOncePerMinute) {
  int reads = 0;
  std::chrono::steady_clock::time_point now{};
  std::string table = "s:/ /mnt/a nfs rw 0 0\n";
  // Both lambdas hold references to the locals above, so changing table or now acts on the next
  // call, and those locals must outlive the cache.
  NetworkMountCache cache([&]() -> std::optional<std::string> { ++reads; return table; }, [&] { return now; });
  NetworkMounts first = cache.get();
  EXPECT_TRUE(first->contains("/mnt/a"));
  table = "s:/ /mnt/b nfs rw 0 0\n";
  now += std::chrono::seconds(59);
  // Compares the returned pointers, not the contents: at 59 seconds the caller gets the very same
  // set. At exactly 60 seconds the table is read again.
  EXPECT_EQ(cache.get(), first);
  EXPECT_EQ(reads, 1);
  now += std::chrono::seconds(1);
  NetworkMounts second = cache.get();
  EXPECT_EQ(reads, 2);
  EXPECT_TRUE(second->contains("/mnt/b"));
  // A reader's set never changes under it.
  EXPECT_TRUE(first->contains("/mnt/a"));
  EXPECT_FALSE(first->contains("/mnt/b"));
}

TEST(Mounts, UnreadableTableGivesAnEmptyCachedSet) {
  int reads = 0;
  // The clock stands still, so the second get() falls within the same minute. One read shows that
  // a failed read is cached like a successful one.
  NetworkMountCache cache([&]() -> std::optional<std::string> { ++reads; return std::nullopt; },
                          [] { return std::chrono::steady_clock::time_point{}; });
  EXPECT_TRUE(cache.get()->empty());
  EXPECT_TRUE(cache.get()->empty());
  EXPECT_EQ(reads, 1);
}

TEST(Mounts, ThisMachineAnswers) {
  // Whatever the machine mounts: absolute, existing, sorted, no duplicates.
  std::vector<std::string> points = local_mount_points();
  EXPECT_TRUE(std::is_sorted(points.begin(), points.end()));
  // adjacent_find sees only neighbouring duplicates, so this check relies on the sorted order
  // tested just before.
  EXPECT_EQ(std::adjacent_find(points.begin(), points.end()), points.end());
  for (const std::string& p : points) EXPECT_TRUE(p.starts_with('/')) << p;
  EXPECT_NE(network_mount_points(), nullptr);
}

}  // namespace
}  // namespace nv
