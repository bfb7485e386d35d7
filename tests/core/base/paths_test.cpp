#include "core/base/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace nv {
namespace {

// One join serves the settings folder, the index file, the scan's child paths,
// the exclusion update's paths on disk and every entry path of the index (whose
// pinned answers, such as "" and "y" giving "/y", it keeps).
TEST(JoinPath, Table) {
  struct Case {
    const char* a;
    const char* b;
    const char* want;
  } cases[] = {
      {"/a", "b", "/a/b"},
      {"/a/", "b", "/a/b"},
      {"/", "etc", "/etc"},
      {"/data/", "x", "/data/x"},
      {"", "b", "/b"},             // below a root whose name could not be stored
      {"/a", "", "/a/"},           // an entry whose name could not be stored
      {"", "", "/"},
      {"/a/", "", "/a/"},
      {"sftp://host", "dir", "sftp://host/dir"},
      {"/a\\", "b", "/a\\/b"},     // "\" is part of a Linux name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(join_path(c.a, c.b), c.want) << "'" << c.a << "' + '" << c.b << "'";
    std::string appended = c.a;
    append_path(appended, c.b);
    EXPECT_EQ(appended, c.want) << "'" << c.a << "' + '" << c.b << "'";
  }
}

TEST(LastPathComponent, Table) {
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"/home/u", "u"},
      {"/home/u/", "u"},
      {"/home/u//", "u"},
      {"name", "name"},
      {"/", "/"},                  // the root is named by its whole text
      {"///", "///"},
      {"", ""},
      {"/a/..", "/a/.."},          // "." and ".." name no folder of their own
      {"/a/.", "/a/."},
      {".", "."},
      {"/a/.hidden", ".hidden"},
      {"/a/b\\c", "b\\c"},         // "\" is part of a Linux name
      {"/a/b\\", "b\\"},
      {"sftp://host/dir", "dir"},
  };
  for (const auto& c : cases) EXPECT_EQ(last_path_component(c.path), c.want) << "'" << c.path << "'";
}

TEST(ParentFolder, Table) {
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"/a/b", "/a"},
      {"/a", "/"},
      {"/", "/"},
      {"name", "."},               // a bare name lies in the working folder
      {"", "."},
      {"/a/b/", "/a/b"},           // not trimmed first
      {"/a\\b/c", "/a\\b"},
      {"/data/index.bin", "/data"},
  };
  for (const auto& c : cases) EXPECT_EQ(parent_folder(c.path), c.want) << "'" << c.path << "'";
}

// The roots, sources, source keys, parent values and rule paths share this
// form, so "/data" and "/data/" are one source everywhere.
TEST(TrimTrailingSlashes, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"/data/", "/data"}, {"/data//", "/data"}, {"/data", "/data"}, {"/", "/"},   {"//", "/"},
      {"///", "/"},        {"", ""},             {"rel/", "rel"},    {"/a\\", "/a\\"}, {" / ", " / "},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_trailing_slashes(c.in), c.want) << "'" << c.in << "'";
}

TEST(StripTrailingSeparators, Table) {
  struct Case {
    const char* in;
    bool backslash_too;
    const char* want;
  } cases[] = {
      {"/data/", false, "/data"}, {"/", false, ""},        {"//", false, ""},         {"", false, ""},
      {"/a\\", false, "/a\\"},    {"/a\\/", true, "/a"},   {"\\\\", true, ""},        {"a", true, "a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(strip_trailing_separators(c.in, c.backslash_too), c.want) << "'" << c.in << "' " << c.backslash_too;
}

TEST(TrimFolderText, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"  /home/u/  ", "/home/u"},
      {"/", "/"},
      {"///", "/"},
      {"", ""},
      {"  ", ""},
      {"rel/", "rel"},
      {"/a//", "/a"},
      {"\xC2\xA0/mnt/disk/\xC2\xA0", "/mnt/disk"},  // no-break spaces around a pasted folder
      {" / ", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_folder_text(c.in), c.want) << "'" << c.in << "'";
}

// path_within trims both texts as settings texts; path_within_exact takes them
// as they are stored, where a blank at the end belongs to a name.
TEST(PathWithin, Table) {
  struct Case {
    const char* path;
    const char* folder;
    bool within;
    bool within_exact;
  } cases[] = {
      {"/home/a", "/home/a", true, true},
      {"/home/a/", "/home/a", true, true},
      {"/home/a/x", "/home/a/", true, true},
      {"/home/ab", "/home/a", false, false},
      {"/home", "/home/a", false, false},
      {"/anything/at/all", "/", true, true},
      {"/", "/", true, true},
      {"/x", "///", true, true},
      {"", "/", false, false},
      {"/Home/a", "/home/a", false, false},   // byte for byte
      {"relative", "/", false, false},
      {"/a", "", false, false},               // an empty folder holds nothing
      {"", "", true, true},
      {" /home/a/x ", " /home/a ", true, false},
      {"/home/a /x", "/home/a", false, false}, // "a " is another folder
      {"/data/idx-old", "/data/idx", false, false},
      {"/data/idx/index.bin", "/data/idx", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_within(c.path, c.folder), c.within) << "'" << c.path << "' in '" << c.folder << "'";
    EXPECT_EQ(path_within_exact(c.path, c.folder), c.within_exact) << "'" << c.path << "' in '" << c.folder << "'";
  }
}

TEST(IsRemoteSource, Table) {
  struct Case {
    const char* text;
    bool want;
  } cases[] = {
      {"sftp://host/dir", true}, {"FTPS://host", true}, {"ftp://h", true},  {"Ftp://", true},
      {"/home/u", false},        {"ftp:/host", false},  {" sftp://h", false}, {"", false},
      {"http://host", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_remote_source(c.text), c.want) << "'" << c.text << "'";
}

}  // namespace
}  // namespace nv
