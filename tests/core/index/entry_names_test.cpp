/*
 * Exercises the functions that derive paths, extensions, roots, archive membership and server
 * locations from the parent links of an in-memory IndexStore, and the reverse lookup from a path
 * to a folder. Each test builds its own small tree from the roots down, because an entry needs its
 * parent's id when it is inserted. Roots carry a whole path or server address as their name, while
 * entries below them carry a single component. The expected values therefore hinge on how a root's
 * name is joined to, or matched against, the components under it.
 */
#include "core/index/entry_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nv {
namespace {

// Passing kNoEntry as the parent makes the entry a root. The size of 0 and the missing time are
// fillers, since these tests check only names and tree shape.
EntryId add(IndexStore& s, EntryId parent, std::string_view name, bool folder = false) {
  return s.insert_entry_next(name, parent, folder, 0, kMissingTime);
}

TEST(EntryNames, PathsJoinWithOneSlash) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/", true);
  EntryId etc = add(s, root, "etc", true);
  EntryId conf = add(s, etc, "Hosts.CONF");
  EntryId data = add(s, kNoEntry, "/data/", true);
  EntryId x = add(s, data, "X");
  EntryId unnamed = add(s, kNoEntry, "", true);
  EntryId under_unnamed = add(s, unnamed, "y");

  EXPECT_EQ(entry_path(s, root), "/");
  EXPECT_EQ(entry_path(s, data), "/data/");
  EXPECT_EQ(entry_path(s, etc), "/etc");
  EXPECT_EQ(entry_path(s, conf), "/etc/Hosts.CONF");
  EXPECT_EQ(entry_lower_path(s, conf), "/etc/hosts.conf");
  EXPECT_EQ(entry_path(s, x), "/data/X");
  EXPECT_EQ(entry_lower_path(s, x), "/data/x");
  // The separator depends on whether the parent's path already ends in a slash: "/data/" gains
  // none, while the empty root name does, giving "/y".
  EXPECT_EQ(entry_path(s, under_unnamed), "/y");

  EXPECT_EQ(entry_lower_parent_path(s, root), "");
  EXPECT_EQ(entry_lower_parent_path(s, etc), "/");
  EXPECT_EQ(entry_lower_parent_path(s, conf), "/etc");
}

// The extension is the lower-cased text after the last dot, so "archive.TAR.GZ" gives "gz". A
// leading dot counts too, which makes "bashrc" an extension, but a folder has none even with a dot
// in its name.
TEST(EntryNames, Extensions) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/", true);
  struct Case {
    const char* name;
    bool folder;
    const char* want;
  } cases[] = {
      {"archive.TAR.GZ", false, "gz"}, {"x.", false, ""},      {"photos.2024", true, ""},
      {".bashrc", false, "bashrc"},    {"Makefile", false, ""}, {"a.b.Txt", false, "txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_extension(s, add(s, root, c.name, c.folder)), c.want) << c.name;
}

// The path /home/u exists twice here: as a chain of folders under the root "/" and as a root of
// its own. Only the second has "docs" below it, so the id a lookup returns reveals which root was
// chosen.
class FolderLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    slash = add(s, kNoEntry, "/", true);
    home_under_slash = add(s, slash, "home", true);
    u_under_slash = add(s, home_under_slash, "u", true);
    home_u = add(s, kNoEntry, "/home/u", true);
    docs = add(s, home_u, "docs", true);
    file = add(s, docs, "notes.txt");
    server = add(s, kNoEntry, "sftp://h/home/u", true);
  }
  IndexStore s;
  EntryId slash, home_under_slash, u_under_slash, home_u, docs, file, server;
};

TEST_F(FolderLookupTest, LongestRootWinsAndComponentsAreWalked) {
  using K = FolderLookupKind;
  struct Case {
    const char* path;
    FolderLookup want;
  } cases[] = {
      {"/home/u/docs", {K::found, docs}},
      {"/home/u", {K::found, home_u}},
      {"/home/u/", {K::found, home_u}},
      {"/home/u/docs/a/b", {K::missing, docs}},
      {"/home/u/docs/notes.txt", {K::missing, docs}},
      {"/home/u/nothing", {K::missing, home_u}},
      {"/home", {K::found, home_under_slash}},
      {"/", {K::found, slash}},
      {"//home//u", {K::found, u_under_slash}},
      {"relative/path", {K::no_root, kNoEntry}},
  };
  // When a component is absent or is a file, the result is missing with the deepest folder
  // reached, so "/home/u/docs/a/b" reports docs. "//home//u" does not begin with the text
  // "/home/u", so it falls to the root "/", and the walk skips the empty components to reach
  // u_under_slash.
  for (const auto& c : cases) EXPECT_EQ(find_folder_by_path(s, c.path), c.want) << c.path;
}

TEST_F(FolderLookupTest, RemovedAndServerRootsAreNotCandidates) {
  std::vector<EntryId> gone{home_u};
  s.remove_entries(gone);
  // With the longer root gone, "/" takes over: the walk passes home and u, then stops because that
  // u has no docs.
  EXPECT_EQ(find_folder_by_path(s, "/home/u/docs"), (FolderLookup{FolderLookupKind::missing, u_under_slash}));
  std::vector<EntryId> gone_too{slash};
  s.remove_entries(gone_too);
  EXPECT_EQ(find_folder_by_path(s, "/home/u").kind, FolderLookupKind::no_root);
  // The server root is still in the store and its name equals this path exactly, yet it is not
  // matched.
  EXPECT_EQ(find_folder_by_path(s, "sftp://h/home/u").kind, FolderLookupKind::no_root);
}

TEST(EntryNames, ARootEndingInSlashCoversThePathsBelowIt) {
  IndexStore s;
  EntryId data = add(s, kNoEntry, "/data/", true);
  EntryId x = add(s, data, "x", true);
  EXPECT_EQ(find_folder_by_path(s, "/data/x"), (FolderLookup{FolderLookupKind::found, x}));
  EXPECT_EQ(find_folder_by_path(s, "/data/"), (FolderLookup{FolderLookupKind::found, data}));
  // The trailing slash is part of the root's name, so the path without it is not covered.
  EXPECT_EQ(find_folder_by_path(s, "/data"), (FolderLookup{FolderLookupKind::no_root, kNoEntry}));
  EXPECT_EQ(find_folder_by_path(s, "/database").kind, FolderLookupKind::no_root);
}

TEST(EntryNames, MembersOfCompressedFiles) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/data", true);
  EntryId zip = add(s, root, "Pack.ZIP");
  EntryId a = add(s, zip, "a", true);
  EntryId b = add(s, a, "b", true);
  EntryId leaf = add(s, b, "leaf.txt");
  EntryId plain = add(s, root, "plain.txt");

  EXPECT_EQ(enclosing_archive(s, leaf), zip);
  // An archive is not a member of itself; the search starts at the parent.
  EXPECT_EQ(enclosing_archive(s, zip), std::nullopt);
  EXPECT_EQ(enclosing_archive(s, plain), std::nullopt);
  auto loc = archive_member_location(s, leaf);
  ASSERT_TRUE(loc);
  EXPECT_EQ(loc->archive_path, "/data/Pack.ZIP");
  EXPECT_EQ(loc->members, (std::vector<std::string>{"a", "b", "leaf.txt"}));
  EXPECT_EQ(archive_member_location(s, plain), std::nullopt);

  // The nearest file ancestor decides: a file that is not a compressed file
  // encloses nothing.
  EntryId odd = add(s, root, "notes.txt");
  // The store accepts a file as a parent, which is how archive members are represented as well.
  EntryId below_odd = add(s, odd, "x");
  EXPECT_EQ(enclosing_archive(s, below_odd), std::nullopt);
}

TEST(EntryNames, DeepMembersGiveUpAfter4096Folders) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/", true);
  EntryId zip = add(s, root, "deep.zip");
  EntryId cur = zip;
  std::vector<EntryId> chain;
  for (int i = 0; i < 4097; ++i) {
    cur = add(s, cur, "d", true);
    chain.push_back(cur);
  }
  EntryId leaf = add(s, cur, "leaf");
  EXPECT_EQ(enclosing_archive(s, leaf), std::nullopt);  // 4,097 folders above it
  // chain[i] has i folders between it and the archive, so this entry stays within the limit while
  // the leaf exceeds it.
  EXPECT_EQ(enclosing_archive(s, chain[4095]), zip);    // 4,095 folders above it
}

TEST(EntryNames, LocationsOnServers) {
  IndexStore s;
  EntryId server = add(s, kNoEntry, "sftp://h/srv", true);
  EntryId a = add(s, server, "a", true);
  EntryId file = add(s, a, "b.txt");
  EntryId broken = add(s, kNoEntry, "sftp://h:0/srv", true);  // does not parse
  EntryId broken_a = add(s, broken, "a", true);
  EntryId broken_file = add(s, broken_a, "b.txt");
  EntryId local_root = add(s, kNoEntry, "/home", true);
  EntryId local = add(s, local_root, "x");

  EXPECT_EQ(entry_location(s, file), EntryLocation(ServerLocation{"sftp://h/srv", "/srv/a/b.txt"}));
  EXPECT_EQ(entry_location(s, server), EntryLocation(ServerLocation{"sftp://h/srv", "/srv"}));
  // If the root's address does not parse, no server folder is known to prefix, so the path holds
  // just the components below the root: "/a/b.txt" rather than "/srv/a/b.txt".
  EXPECT_EQ(entry_location(s, broken_file), EntryLocation(ServerLocation{"sftp://h:0/srv", "/a/b.txt"}));
  EXPECT_EQ(entry_location(s, local), EntryLocation(LocalLocation{"/home/x"}));
  EXPECT_TRUE(entry_root_is_server(s, file));
  EXPECT_FALSE(entry_root_is_server(s, local));

  // A server at its root folder: the components follow the single "/".
  EntryId top = add(s, kNoEntry, "ftp://u@nas/", true);
  EntryId top_file = add(s, top, "f");
  EXPECT_EQ(entry_location(s, top_file), EntryLocation(ServerLocation{"ftp://u@nas/", "/f"}));
}

TEST(EntryNames, RootOfAnEntry) {
  IndexStore s;
  EntryId root = add(s, kNoEntry, "/", true);
  EntryId a = add(s, root, "a", true);
  EntryId b = add(s, a, "b");
  // A root is its own root, so callers need no special case for it.
  EXPECT_EQ(entry_root(s, root), root);
  EXPECT_EQ(entry_root(s, b), root);
}

}  // namespace
}  // namespace nv
