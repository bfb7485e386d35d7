/*
 * Checks how the user's standard folders are derived from a home path, first as plain text and
 * then filtered by what exists on disk. The home text is passed in, so the tests do not read the
 * real environment.
 */
#include "core/scan/roots.h"

#include <gtest/gtest.h>

#include "core/scan/scan_fixtures.h"

namespace nv {
namespace {

using testing::make_dir;
using testing::ScanTempDir;

TEST(Roots, StandardFoldersFollowHome) {
  std::vector<std::string> want = {"/home/u/Documents", "/home/u/Desktop", "/home/u/Downloads", "/home/u/Pictures",
                                   "/home/u/Music",     "/home/u/Videos",  "/home/u/"};
  // The home comes last exactly as given, with its trailing slash, while the joined folders get a
  // single slash.
  EXPECT_EQ(standard_user_folders_for("/home/u/"), want);
  want.back() = "/home/u";
  EXPECT_EQ(standard_user_folders_for("/home/u"), want);
  EXPECT_TRUE(standard_user_folders_for(std::nullopt).empty());
  // Bytes that are not UTF-8 are replaced.
  EXPECT_EQ(standard_user_folders_for("/home/\xff").back(), "/home/\xEF\xBF\xBD");
}

TEST(Roots, HomeWithUserFoldersKeepsExistingOnes) {
  ScanTempDir tmp;
  make_dir(tmp / "Documents");
  make_dir(tmp / "Music");
  testing::make_file(tmp / "Videos");  // a file, not a folder
  HomeAndUserFolders h = home_with_user_folders_for(tmp.path() + "/");
  EXPECT_EQ(h.home, tmp.path());
  std::vector<std::string> want = {tmp / "Documents", tmp / "Music"};
  EXPECT_EQ(h.folders, want);  // the home itself is the home text, left out

  EXPECT_EQ(home_with_user_folders_for(std::nullopt).home, "");
  // Unlike the plain list above, which replaces the bad byte, this gives an empty home.
  EXPECT_EQ(home_with_user_folders_for("/home/\xff").home, "");  // not UTF-8
  EXPECT_EQ(home_with_user_folders_for("  /home/u//  ").home, "/home/u");
}

TEST(Roots, MissingStandardFoldersAreNoCandidates) {
  ScanTempDir tmp;
  make_dir(tmp / "Downloads");
  make_dir(tmp / "Pictures");
  std::vector<std::string> want = {tmp / "Downloads", tmp / "Pictures", tmp.path()};
  // Here the home stays in the list as its last item, provided that it exists itself.
  EXPECT_EQ(existing_standard_user_folders_for(tmp.path()), want);
  EXPECT_TRUE(existing_standard_user_folders_for(tmp / "nowhere").empty());
}

}  // namespace
}  // namespace nv
