/*
 * Checks how a list of scan sources becomes an ordered list of scan targets. split_sources
 * separates server addresses from local roots; build_scan_targets then joins the standard folders
 * with the local roots, giving each target a folder to walk, the root that holds it and a quick
 * flag. The cases fix the order, the choice between several roots that hold one folder, and the
 * merging of targets that name the same folder.
 */
#include "core/scan/scan_targets.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

// /home/u stands last, after the folders inside it, and the targets must keep this order.
const std::vector<std::string> kStandard = {"/home/u/Documents", "/home/u/Desktop", "/home/u/Downloads",
                                            "/home/u/Pictures",  "/home/u/Music",   "/home/u/Videos",
                                            "/home/u"};

TEST(ScanTargets, SplitKeepsOrder) {
  std::vector<std::string> sources = {"/", "sftp://h/x", "/data", "FTP://h2/", "ftps://h3/y"};
  SplitSources s = split_sources(sources);
  EXPECT_EQ(s.local_roots, (std::vector<std::string>{"/", "/data"}));
  EXPECT_EQ(s.servers, (std::vector<std::string>{"sftp://h/x", "FTP://h2/", "ftps://h3/y"}));
}

TEST(ScanTargets, StandardFoldersFirstThenRoots) {
  std::vector<std::string> roots = {"/", "/data"};
  std::vector<ScanTarget> t = build_scan_targets(kStandard, roots);
  // Seven standard folders lie below "/", and the two roots follow: 7 + 2 = 9.
  ASSERT_EQ(t.size(), 9u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(t[i].folder, kStandard[i]);
    EXPECT_EQ(t[i].root, "/");
    EXPECT_TRUE(t[i].quick);
  }
  EXPECT_EQ(t[7], (ScanTarget{"/", "/", false}));
  EXPECT_EQ(t[8], (ScanTarget{"/data", "/data", false}));
}

TEST(ScanTargets, OnlyFoldersInsideARootAndTheLongestRoot) {
  // /home/u/Music lies in both roots: the longer one holds it.
  std::vector<std::string> roots = {"/home", "/home/u/Music", "/srv"};
  std::vector<ScanTarget> t = build_scan_targets(kStandard, roots);
  std::vector<ScanTarget> want = {
      {"/home/u/Documents", "/home", true}, {"/home/u/Desktop", "/home", true},
      {"/home/u/Downloads", "/home", true}, {"/home/u/Pictures", "/home", true},
      {"/home/u/Music", "/home/u/Music", true}, {"/home/u/Videos", "/home", true},
      {"/home/u", "/home", true},           {"/home", "/home", false},
      {"/srv", "/srv", false},
  };
  EXPECT_EQ(t, want);

  // No root holds the standard folders: only the roots remain.
  std::vector<std::string> other = {"/mnt/x"};
  EXPECT_EQ(build_scan_targets(kStandard, other), (std::vector<ScanTarget>{{"/mnt/x", "/mnt/x", false}}));
}

TEST(ScanTargets, RootEqualToAStandardFolderIsScannedOnceAsQuick) {
  // Without the trailing slash and space both roots name the same folder, so they merge with the
  // standard folder into one quick target. The other standard folders lie in neither root and drop
  // out.
  std::vector<std::string> roots = {"/home/u/Documents/ ", "/home/u/Documents"};
  std::vector<ScanTarget> t = build_scan_targets(kStandard, roots);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].folder, "/home/u/Documents");
  EXPECT_TRUE(t[0].quick);
  // The longest root text holds it.
  EXPECT_EQ(t[0].root, "/home/u/Documents/ ");

  // Of equally long roots, the later one.
  std::vector<std::string> same_length = {"/home/u/Documents/", "/home/u/Documents "};
  // Both texts are 18 characters long, one more than the folder itself, so length alone cannot
  // decide.
  t = build_scan_targets(kStandard, same_length);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].root, "/home/u/Documents ");
}

TEST(ScanTargets, NoStandardFolders) {
  std::vector<std::string> roots = {"/a/", "/b"};
  // The folder loses its trailing slash, while root keeps the text as it was given: "/a/" gives
  // folder "/a" and root "/a/".
  std::vector<ScanTarget> t = build_scan_targets({}, roots);
  EXPECT_EQ(t, (std::vector<ScanTarget>{{"/a", "/a/", false}, {"/b", "/b", false}}));
}

}  // namespace
}  // namespace nv
