// The map from inotify watch to folder: paths built from the links, renames
// and moves as one relink, and subtrees taken out whole.
#include "core/live/watch_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nv {
namespace {

// /r (1) with a (2) holding b (3) and c (4); the root "/" (9) holds etc (10).
WatchTable sample() {
  WatchTable t;
  t.add_root(1, "/r");
  t.add_child(2, 1, "a");
  t.add_child(3, 2, "b");
  t.add_child(4, 2, "c");
  t.add_root(9, "/");
  t.add_child(10, 9, "etc");
  return t;
}

TEST(WatchTable, PathsFromTheLinks) {
  WatchTable t = sample();
  struct Case {
    int wd;
    const char* name;
    const char* want;
  } cases[] = {
      {1, "", "/r"},        {1, "f.txt", "/r/f.txt"}, {3, "", "/r/a/b"},
      {4, "x y", "/r/a/c/x y"}, {9, "", "/"},          {10, "passwd", "/etc/passwd"},
  };
  for (const auto& c : cases) EXPECT_EQ(t.path_in(c.wd, c.name), c.want) << c.wd << " " << c.name;
  EXPECT_EQ(t.path_of(77), std::nullopt);
  EXPECT_EQ(t.path_in(77, "x"), std::nullopt);
  EXPECT_EQ(t.child_named(2, "c"), 4);
  EXPECT_EQ(t.child_named(2, "C"), std::nullopt);  // names are bytes
  EXPECT_EQ(t.child_named(1, "b"), std::nullopt);  // only direct children
}

TEST(WatchTable, RenameAndMoveRewriteEveryPathBelow) {
  WatchTable t = sample();
  t.relink(2, 1, "renamed");
  EXPECT_EQ(t.path_of(3), "/r/renamed/b");
  EXPECT_EQ(t.child_named(1, "renamed"), 2);
  EXPECT_EQ(t.child_named(1, "a"), std::nullopt);
  // Moved into another folder, and into another root.
  t.relink(4, 3, "c2");
  EXPECT_EQ(t.path_of(4), "/r/renamed/b/c2");
  t.relink(3, 10, "b");
  EXPECT_EQ(t.path_of(4), "/etc/b/c2");
  EXPECT_EQ(t.child_named(2, "b"), std::nullopt);
  EXPECT_EQ(t.child_named(10, "b"), 3);
  EXPECT_EQ(t.size(), 6u);
}

TEST(WatchTable, RemovingASubtreeTakesEverythingBelow) {
  WatchTable t = sample();
  std::vector<int> gone = t.remove_subtree(2);
  ASSERT_FALSE(gone.empty());
  EXPECT_EQ(gone.front(), 2);
  std::sort(gone.begin(), gone.end());
  EXPECT_EQ(gone, (std::vector<int>{2, 3, 4}));
  EXPECT_FALSE(t.contains(3));
  EXPECT_EQ(t.child_named(1, "a"), std::nullopt);
  EXPECT_TRUE(t.remove_subtree(3).empty());  // gone already
  // Siblings stay linked when one in the middle goes.
  t.add_child(20, 1, "x");
  t.add_child(21, 1, "y");
  t.add_child(22, 1, "z");
  t.remove_subtree(21);
  EXPECT_EQ(t.child_named(1, "x"), 20);
  EXPECT_EQ(t.child_named(1, "z"), 22);
  std::vector<int> roots = t.roots();
  std::sort(roots.begin(), roots.end());
  EXPECT_EQ(roots, (std::vector<int>{1, 9}));
  t.remove_subtree(1);
  EXPECT_EQ(t.size(), 2u);
}

}  // namespace
}  // namespace nv
