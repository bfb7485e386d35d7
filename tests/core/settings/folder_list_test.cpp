/*
 * Checks that adding a folder keeps the list free of nesting. A folder inside a listed or covering
 * one is turned away with the path that covers it, and a wider folder replaces the listed ones
 * below it. The list is edited in place, while the covering list is only compared against.
 */
#include "core/settings/folder_list.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

using Items = std::vector<std::string>;
using Kind = AddFolderOutcome::Kind;

TEST(AddFolderToList, Sequence) {
  Items list{"/home/u/docs"};
  const Items covering{"/mnt"};

  auto r = add_folder_to_list(list, "/home/u", covering);
  EXPECT_EQ(r, (AddFolderOutcome{Kind::AddedReplacing, "", {"/home/u/docs"}}));
  EXPECT_EQ(list, Items{"/home/u"});

  r = add_folder_to_list(list, "/mnt/disk/x", covering);
  EXPECT_EQ(r, (AddFolderOutcome{Kind::CoveredBy, "/mnt", {}}));

  r = add_folder_to_list(list, "/home/u/", covering);
  EXPECT_EQ(r.kind, Kind::AlreadyListed);
  EXPECT_EQ(list, Items{"/home/u"});
}

TEST(AddFolderToList, Outcomes) {
  {
    Items list{"/a"};
    // Blank input also yields AlreadyListed, so that kind does not prove the folder is in the
    // list.
    EXPECT_EQ(add_folder_to_list(list, "   ", {}).kind, Kind::AlreadyListed);
    EXPECT_EQ(list, Items{"/a"});
  }
  {
    Items list{"/a/ "};
    EXPECT_EQ(add_folder_to_list(list, "/a", {}).kind, Kind::AlreadyListed) << "listed items are normalised too";
  }
  {
    Items list{"/a/"};
    auto r = add_folder_to_list(list, "/a/b", {});
    EXPECT_EQ(r, (AddFolderOutcome{Kind::CoveredBy, "/a", {}}));
  }
  {
    Items list{"/x", "/b/c", "/y", "/b/d/"};
    // Replaced folders are reported as they were written, and the new one goes to the end.
    auto r = add_folder_to_list(list, " /b/ ", {});
    EXPECT_EQ(r, (AddFolderOutcome{Kind::AddedReplacing, "", {"/b/c", "/b/d/"}}));
    EXPECT_EQ(list, (Items{"/x", "/y", "/b"}));
  }
  {
    Items list{"/x"};
    EXPECT_EQ(add_folder_to_list(list, "/y/", {}).kind, Kind::Added);
    EXPECT_EQ(list, (Items{"/x", "/y"}));
  }
  {
    // The covering list is tested before the list itself.
    Items list{"/m/a"};
    auto r = add_folder_to_list(list, "/m/a/b", {"/m"});
    EXPECT_EQ(r, (AddFolderOutcome{Kind::CoveredBy, "/m", {}}));
  }
}

}  // namespace
}  // namespace nv
