/*
 * Checks how settings map to an index: the key text that tells whether a stored index still fits,
 * the roots and servers to scan, the file location, and which fields count as exclusion changes.
 * Keys are written in the v2 form, but matching also accepts v1. Folder roots come first in the
 * list of sources, followed by the servers.
 */
#include "core/settings/index_key.h"

#include <gtest/gtest.h>

#include "core/settings/index_sources.h"
#include "core/settings/test_env.h"

namespace nv {
namespace {

using Items = std::vector<std::string>;

ServerRecord server(std::string_view text) {
  auto r = parse_server_address(text);
  EXPECT_TRUE(r.has_value()) << text;
  // A bad address fails the test but still yields an empty record, so the remaining cases run.
  return r.value_or(ServerRecord{});
}

// A key holds all_fixed_drives, skip_drives and folders, then archive and server parts only when
// they are set. Each list is a count followed by byte length and text per item, so a "|" inside a
// folder cannot be taken for a separator. " /Ünï/ " counts 9 bytes, as two of its letters take two
// each. Repeated servers count once.
TEST(IndexKeyText, Table) {
  struct Case {
    std::function<void(Settings&)> edit;
    const char* want;
  } cases[] = {
      {[](Settings&) {}, "v2|true|0:|0:"},
      {[](Settings& s) {
         s.skip_drives = {"/mnt/a"};
         s.folders = {"/home/u/docs"};
       },
       "v2|true|1:6:/mnt/a|1:12:/home/u/docs"},
      {[](Settings& s) {
         s.skip_drives = {"/mnt/a"};
         s.folders = {"/home/u/docs"};
         s.index_archives = true;
       },
       "v2|true|1:6:/mnt/a|1:12:/home/u/docs|arc1"},
      {[](Settings& s) { s.servers = {server("sftp://me@host/x")}; }, "v2|true|0:|0:|srv1:16:sftp://me@host/x"},
      {[](Settings& s) {
         s.all_fixed_drives = false;
         s.index_archives = true;
         s.servers = {server("ftp://a/"), server("ftp://a/"), server("ftps://b:990/y")};
       },
       "v2|false|0:|0:|arc1|srv2:8:ftp://a/14:ftps://b:990/y"},
      {[](Settings& s) { s.folders = {" /Ünï/ ", "/a|b"}; },  // as stored: bytes, untrimmed
       "v2|true|0:|2:9: /Ünï/ 4:/a|b"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    Settings s;
    cases[i].edit(s);
    EXPECT_EQ(index_key_text(s), cases[i].want) << "case " << i;
    EXPECT_TRUE(index_key_matches(s, cases[i].want)) << "case " << i;
  }
}

TEST(IndexKeyMatches, OlderForm) {
  Settings s;
  // The first v1 field must be true or false, but either value matches; the second is compared
  // with all_fixed_drives.
  EXPECT_TRUE(index_key_matches(s, "v1|false|true|||true|false|false|||"));
  EXPECT_TRUE(index_key_matches(s, "v1|true|true|||true|false|false|||"));
  EXPECT_TRUE(index_key_matches(s, "v1|true|true|||false|"));
  EXPECT_FALSE(index_key_matches(s, "v1|true|true|||maybe|"));
  EXPECT_FALSE(index_key_matches(s, "v1|true|true|||true"));
  EXPECT_FALSE(index_key_matches(s, "v1|true|true||/other|true|false|false|||"));
  EXPECT_FALSE(index_key_matches(s, "v1|yes|true|||true|"));
  EXPECT_FALSE(index_key_matches(s, "v2|true|0:|0:|arc1"));

  s.skip_drives = {"/MNT/A", "/b"};
  s.folders = {"/Home/U"};
  // The v1 form joins list items with the same "|" that separates fields, so "/mnt/a|/b" is two
  // skipped drives and splitting alone cannot tell where a list ends. Case is ignored here.
  EXPECT_TRUE(index_key_matches(s, "v1|false|true|/mnt/a|/b|/home/u|true|x"));
  s.all_fixed_drives = false;
  EXPECT_FALSE(index_key_matches(s, "v1|false|true|/mnt/a|/b|/home/u|true|x"));
}

TEST(IndexRoots, Cases) {
  {
    Settings s;
    s.skip_drives = {"/DATA"};
    s.folders = {"/data/x", "/home/u/", "relative"};
    Items drives{"/", "/data"};
    // "/DATA" removes the drive "/data" despite its case, yet "/data/x" does not become a root
    // because "/" already covers it. The relative folder is dropped.
    EXPECT_EQ(index_roots(s, drives), Items{"/"});
  }
  {
    Settings s;
    s.all_fixed_drives = false;
    s.folders = {"/b", "/a/c", "/a"};
    // "/a" absorbs "/a/c" although it comes later, and folders come out sorted.
    EXPECT_EQ(index_roots(s, {}), (Items{"/a", "/b"}));
  }
  {
    Settings s;
    s.folders = {" /srv/share/ ", "/mnt/usb", "/mnt/usbx", "", "/srv/share"};
    Items drives{"/mnt/usb", "/home"};
    // Drives keep their given order ahead of the sorted folders. "/mnt/usbx" stays because a
    // parent must match up to a slash, not just as a text prefix.
    EXPECT_EQ(index_roots(s, drives), (Items{"/mnt/usb", "/home", "/mnt/usbx", "/srv/share"}));
  }
  {
    Settings s;
    s.all_fixed_drives = false;
    s.skip_drives = {"/a"};  // only applies to detected drives
    s.folders = {"/a"};
    EXPECT_EQ(index_roots(s, Items{"/a"}), Items{"/a"});
  }
}

TEST(IndexSources, RootsThenServers) {
  Settings s;
  s.all_fixed_drives = false;
  s.folders = {"/z", "/a"};
  // The third server equals the first once scheme case, default port 22 and the trailing slash are
  // evened out.
  s.servers = {server("sftp://h/x"), server("ftp://n/"), server("SFTP://h:22/x/")};
  EXPECT_EQ(server_source_texts(s), (Items{"sftp://h/x", "ftp://n/"}));
  EXPECT_EQ(index_sources(s, {}), (Items{"/a", "/z", "sftp://h/x", "ftp://n/"}));
}

TEST(IndexFilePath, FolderOrSettingsFolder) {
  testing::ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
  Settings s;
  EXPECT_EQ(index_file_path(s), "/cfg/NelvoFind/index.bin");
  s.index_folder = "   ";
  EXPECT_EQ(index_file_path(s), "/cfg/NelvoFind/index.bin");
  s.index_folder = " /Data/Idx/ ";
  EXPECT_EQ(index_file_path(s), "/Data/Idx/index.bin");
  // These folders are lower-cased and lose the trailing slash, whereas index_file_path keeps the
  // case as stored.
  EXPECT_EQ(own_data_folders(s), (Items{"/data/idx", "/cfg/nelvofind"}));
  s.index_folder = "/";
  EXPECT_EQ(own_data_folders(s), (Items{"/", "/cfg/nelvofind"}));
  s.index_folder = "/bad\xFF";
  // The invalid byte FF turns into the replacement character U+FFFD.
  EXPECT_EQ(own_data_folders(s)[0], "/bad\xEF\xBF\xBD");
}

TEST(ExclusionSettingsDiffer, Fields) {
  const Settings base;
  std::vector<std::function<void(Settings&)>> differ = {
      [](Settings& s) { s.skip_rules_enabled = false; },
      [](Settings& s) { s.skip_hidden = true; },
      [](Settings& s) { s.skip_system = true; },
      [](Settings& s) { s.exclude_folders = {"x"}; },
      [](Settings& s) { s.exclude_files = "*.x"; },
      [](Settings& s) { s.only_files = "*.x"; },
      [](Settings& s) { s.skip_build_folders = false; },
      [](Settings& s) { s.preset_temporary = false; },
      [](Settings& s) { s.preset_application = false; },
      [](Settings& s) { s.preset_system = false; },
  };
  // Each edit moves one field off its default, so a failing index names the field that the
  // comparison ignores.
  for (size_t i = 0; i < differ.size(); ++i) {
    Settings s;
    differ[i](s);
    EXPECT_TRUE(exclusion_settings_differ(base, s)) << "field " << i;
  }
  Settings same;
  same.index_archives = true;
  same.look_inside_packages = true;
  same.folders = {"/x"};
  EXPECT_FALSE(exclusion_settings_differ(base, same));
  // Archives and folders change the key without counting as exclusion changes, so callers need
  // both checks to notice every difference tested here.
  EXPECT_NE(index_key_text(base), index_key_text(same));

  Settings a, b;
  a.exclude_folders = {"x", "y"};
  b.exclude_folders = {"y", "x"};
  EXPECT_TRUE(exclusion_settings_differ(a, b)) << "item by item, in order";
}

}  // namespace
}  // namespace nv
