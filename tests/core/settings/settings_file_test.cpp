/*
 * Pins down the settings file: the exact text written, how each value reads back, and what a save
 * does on disk. The text tests pass a Settings record through write_settings and the result
 * through read_settings, and compare bytes or records at either end. Values that could not come
 * back are left out by the writer and reported in a list, which save_settings returns. The fixture
 * points XDG_CONFIG_HOME at a temporary folder, so that load_settings and save_settings reach a
 * private file. The tests there imitate a full disk, crashed runs and paths that hold something
 * other than a normal file.
 */
#include "core/settings/settings_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <sstream>

#include <gtest/gtest.h>

#include "core/base/unicode.h"
#include "core/settings/test_env.h"
#include "support/processes.h"

namespace nv {
namespace {

using Items = std::vector<std::string>;
namespace fs = std::filesystem;

// A bad address is reported as a failure, but the test goes on with a default record instead of
// reading an empty result.
ServerRecord server(std::string_view text) {
  auto r = parse_server_address(text);
  EXPECT_TRUE(r.has_value()) << text;
  return r.value_or(ServerRecord{});
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The stream closes when the function returns, so the bytes are in the file before the caller
// loads it.
void spit(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A record with every field away from its default.
Settings populated() {
  Settings s;
  s.language = "ar";
  s.index_folder = "/data/nvfind index";
  s.skip_drives = {"/mnt/a", "/media/USB"};
  // The = inside the second folder shows that only the first = of a line divides key from value.
  s.folders = {"/home/u/docs", "/srv/share=x"};
  s.exclude_folders = {"node_modules", "literal-path:2f746d70", "regex:^a.b$"};
  // The semicolon inside the quotes belongs to the item. The whole field is kept as typed, spaces
  // and quotes included, which is why it is one string and not a list.
  s.exclude_files = "*.tmp; \"a;b\"";
  s.only_files = "*.pdf,*.doc";
  ServerRecord a = server("sftp://me@files.example:2222/home/me");
  a.key_file = "/home/u/.ssh/id_ed25519";
  a.trusted_fingerprint = "SHA256:abc";
  ServerRecord b = server("ftps://nas/");
  b.trusted_fingerprint = "SHA256:def";
  // The three servers cover the shapes of the server lines: with key and fingerprint, with a
  // fingerprint only, and with neither. The last also has an IPv6 host, whose brackets keep its
  // colons apart from the port.
  s.servers = {a, b, server("ftp://[::1]:2121/pub")};
  // Zero is a real limit and must not be taken for a missing value, which would read back as 50.
  s.history_limit = 0;
  s.index_memory_mb = 3500;
  // A version in the file keeps read_settings from migrating. A migration would switch the presets
  // set to false below on again, and the round trip would fail.
  s.exclusion_presets_version = 7;
  s.dark_mode = true;
  s.striped_rows = false;
  s.group_identical = true;
  s.arabic_loose = false;
  s.keep_history = false;
  s.check_on_startup = true;
  s.indexing_paused = true;
  s.all_fixed_drives = false;
  s.skip_rules_enabled = false;
  s.skip_hidden = true;
  s.skip_system = true;
  s.skip_build_folders = false;
  s.preset_temporary = false;
  s.preset_application = false;
  s.preset_system = false;
  s.preset_notice_pending = false;
  s.look_inside_packages = true;
  s.index_archives = true;
  return s;
}

TEST(WriteSettings, DefaultsExactText) {
  const char* want =
      "[NelvoFind]\r\n"
      "dark_mode=0\r\n"
      "index_folder=\r\n"
      "all_fixed_drives=1\r\n"
      "skip_drives=\r\n"
      "folders=\r\n"
      "skip_rules_enabled=1\r\n"
      "skip_hidden=0\r\n"
      "skip_system=0\r\n"
      "exclude_folders=\r\n"
      "exclude_files=\r\n"
      "only_files=\r\n"
      "language=auto\r\n"
      "group_identical=0\r\n"
      "striped_rows=1\r\n"
      "check_on_startup=0\r\n"
      "indexing_paused=0\r\n"
      "keep_history=1\r\n"
      "history_limit=50\r\n"
      "index_memory_mb=0\r\n"
      "skip_build_folders=1\r\n"
      "preset_temporary=1\r\n"
      "preset_application=1\r\n"
      "preset_system=1\r\n"
      "exclusion_presets_version=1\r\n"
      "preset_notice_pending=1\r\n"
      "look_inside_packages=0\r\n"
      "index_archives=0\r\n"
      "arabic_loose=1\r\n";
  std::vector<LeftOutValue> left_out;
  // Fields are written even when empty or at their default, always in this order. There is no
  // server line, because the default record has no servers.
  EXPECT_EQ(write_settings(default_settings(), &left_out), want);
  EXPECT_TRUE(left_out.empty());
}

// The file a record with every field away from its default gives, byte for
// byte: the format other versions read and write.
constexpr const char* kPopulatedText =
    "[NelvoFind]\r\n"
    "dark_mode=1\r\n"
    "index_folder=/data/nvfind index\r\n"
    "all_fixed_drives=0\r\n"
    "skip_drives=/mnt/a|/media/USB\r\n"
    "folders=/home/u/docs|/srv/share=x\r\n"
    "skip_rules_enabled=0\r\n"
    "skip_hidden=1\r\n"
    "skip_system=1\r\n"
    "exclude_folders=node_modules|literal-path:2f746d70|regex:^a.b$\r\n"
    "exclude_files=*.tmp; \"a;b\"\r\n"
    "only_files=*.pdf,*.doc\r\n"
    "language=ar\r\n"
    "group_identical=1\r\n"
    "striped_rows=0\r\n"
    "check_on_startup=1\r\n"
    "indexing_paused=1\r\n"
    "keep_history=0\r\n"
    "history_limit=0\r\n"
    "index_memory_mb=3500\r\n"
    "skip_build_folders=0\r\n"
    "preset_temporary=0\r\n"
    "preset_application=0\r\n"
    "preset_system=0\r\n"
    "exclusion_presets_version=7\r\n"
    "preset_notice_pending=0\r\n"
    "look_inside_packages=1\r\n"
    "index_archives=1\r\n"
    "arabic_loose=0\r\n"
    "server=sftp://me@files.example:2222/home/me\r\n"
    "server_key=sftp://me@files.example:2222/home/me\t/home/u/.ssh/id_ed25519\r\n"
    "server_trust=sftp://me@files.example:2222/home/me\tSHA256:abc\r\n"
    "server=ftps://nas/\r\n"
    "server_trust=ftps://nas/\tSHA256:def\r\n"
    "server=ftp://[::1]:2121/pub\r\n";

TEST(WriteSettings, EveryFieldExactText) {
  // The list of left-out values is optional, and this call does without it.
  EXPECT_EQ(write_settings(populated()), kPopulatedText);
  // Reading the file and writing it again gives the same bytes, for this file
  // and for the defaults.
  EXPECT_EQ(write_settings(read_settings(kPopulatedText)), kPopulatedText);
  const std::string defaults = write_settings(default_settings());
  EXPECT_EQ(write_settings(read_settings(defaults)), defaults);
}

TEST(WriteSettings, ServerLines) {
  Settings s;
  ServerRecord a = server("sftp://me@host/x");
  // The spaces around this path are trimmed on writing. The key file of the second server is blank
  // once trimmed, so that server gets no server_key line at all.
  a.key_file = "  /k/id  ";
  a.trusted_fingerprint = "SHA256:f";
  ServerRecord b = server("ftp://nas:2121/");
  b.key_file = "   ";
  s.servers = {a, b};
  std::string text = write_settings(s);
  EXPECT_TRUE(text.ends_with(
      "arabic_loose=1\r\n"
      "server=sftp://me@host/x\r\n"
      "server_key=sftp://me@host/x\t/k/id\r\n"
      "server_trust=sftp://me@host/x\tSHA256:f\r\n"
      "server=ftp://nas:2121/\r\n"))
      << text;
}

TEST(WriteSettings, HistoryLimitWrittenAtMost200) {
  Settings s;
  // The record itself may hold 999; the cap is applied to the text, so no file carries more than
  // the reader would accept.
  s.history_limit = 999;
  EXPECT_NE(write_settings(s).find("\r\nhistory_limit=200\r\n"), std::string::npos);
}

TEST(ReadSettings, RoundTrip) {
  Settings s = populated();
  std::vector<LeftOutValue> left_out;
  Settings back = read_settings(write_settings(s, &left_out));
  EXPECT_TRUE(left_out.empty());
  EXPECT_EQ(back, s);
  EXPECT_EQ(read_settings(write_settings(default_settings())), default_settings());
}

TEST(ReadSettings, EmptyTextMigrates) {
  // Empty text has no version line and therefore migrates: the presets go on and a fingerprint of
  // the earlier state is kept. A missing file does not do this, as
  // MissingFileGivesUnmigratedDefaults shows.
  Settings s = read_settings("");
  EXPECT_EQ(s.exclusion_presets_version, 1u);
  EXPECT_TRUE(s.preset_notice_pending);
  EXPECT_TRUE(s.skip_build_folders && s.preset_temporary && s.preset_application && s.preset_system);
  // The bars in a row are empty fields. The first run holds the empty skip_drives and folders, the
  // last one the empty exclude_folders, exclude_files and only_files.
  EXPECT_EQ(s.legacy_exclusion_fingerprint, "v1|true|true|||true|false|false|||");
}

TEST(ReadSettings, MigrationKeepsTheOldState) {
  Settings s = read_settings(
      "[NelvoFind]\n"
      "skip_build_folders=0\n"
      "preset_temporary=0\n"
      "preset_notice_pending=0\n"
      "all_fixed_drives=0\n"
      "skip_drives=/MNT/A|/b\n"
      "folders=/Home/U\n"
      "skip_hidden=1\n"
      "exclude_folders=Build|Dist\n"
      "exclude_files=*.TMP\n"
      "only_files=*.PDF\n");
  // The fingerprint records what the file said, before the migration changes it: the two zeros for
  // the presets are gone from the record checked below. Text is folded to lower case, so /MNT/A
  // becomes /mnt/a. A list keeps its own bars, so /mnt/a|/b is one field holding two drives.
  EXPECT_EQ(s.legacy_exclusion_fingerprint, "v1|false|false|/mnt/a|/b|/home/u|true|true|false|build|dist|*.tmp|*.pdf");
  EXPECT_TRUE(s.skip_build_folders && s.preset_temporary && s.preset_application && s.preset_system);
  EXPECT_TRUE(s.preset_notice_pending);
  EXPECT_EQ(s.exclusion_presets_version, 1u);
  // The fingerprint is never written; the saved file carries version 1.
  std::string text = write_settings(s);
  EXPECT_EQ(text.find("v1|"), std::string::npos);
  // With version 1 in the saved file the next read does not migrate again, so presets the user
  // switches off later stay off.
  EXPECT_FALSE(read_settings(text).legacy_exclusion_fingerprint.has_value());
}

TEST(ReadSettings, FallbacksPerValue) {
  // Text that is no number gives the default, while a number out of range goes to the nearest
  // bound: history_limit=-5 gives 0 and 999 gives 200. 99999999999999999999 does not fit into 64
  // bits and counts as no number, but -9223372036854775808 just fits and gives 0. For
  // index_memory_mb, 0 is kept as it is, whereas 1 and 100 rise to 256 and 5000 falls to 3500.
  struct Case {
    const char* text;
    std::function<bool(const Settings&)> check;
  } cases[] = {
      {"dark_mode=true", [](const Settings& s) { return !s.dark_mode; }},
      // Switches are "1" and "0"; the README says so, since anything else reads as off.
      {"index_archives=true", [](const Settings& s) { return !s.index_archives; }},
      {"index_archives=yes", [](const Settings& s) { return !s.index_archives; }},
      {"index_archives=on", [](const Settings& s) { return !s.index_archives; }},
      {"index_archives=1", [](const Settings& s) { return s.index_archives; }},
      {"dark_mode=01", [](const Settings& s) { return !s.dark_mode; }},
      {"striped_rows=", [](const Settings& s) { return !s.striped_rows; }},
      {"  dark_mode  =  1  ", [](const Settings& s) { return s.dark_mode; }},
      {"Dark_Mode=1", [](const Settings& s) { return !s.dark_mode; }},  // keys are exact
      {"history_limit=-5", [](const Settings& s) { return s.history_limit == 0; }},
      {"history_limit=abc", [](const Settings& s) { return s.history_limit == 50; }},
      {"history_limit=999", [](const Settings& s) { return s.history_limit == 200; }},
      {"history_limit=+7", [](const Settings& s) { return s.history_limit == 7; }},
      {"history_limit=", [](const Settings& s) { return s.history_limit == 50; }},
      {"history_limit=-", [](const Settings& s) { return s.history_limit == 50; }},
      {"history_limit=+-3", [](const Settings& s) { return s.history_limit == 50; }},
      {"history_limit=1 2", [](const Settings& s) { return s.history_limit == 50; }},
      {"history_limit=99999999999999999999", [](const Settings& s) { return s.history_limit == 50; }},
      {"history_limit=-9223372036854775808", [](const Settings& s) { return s.history_limit == 0; }},
      {"index_memory_mb=100", [](const Settings& s) { return s.index_memory_mb == 256; }},
      {"index_memory_mb=1", [](const Settings& s) { return s.index_memory_mb == 256; }},
      {"index_memory_mb=5000", [](const Settings& s) { return s.index_memory_mb == 3500; }},
      {"index_memory_mb=0", [](const Settings& s) { return s.index_memory_mb == 0; }},
      {"index_memory_mb=-1", [](const Settings& s) { return s.index_memory_mb == 0; }},
      {"index_memory_mb=+300", [](const Settings& s) { return s.index_memory_mb == 300; }},
      {"index_memory_mb=x", [](const Settings& s) { return s.index_memory_mb == 0; }},
      {"index_memory_mb=18446744073709551616", [](const Settings& s) { return s.index_memory_mb == 0; }},
      {"exclusion_presets_version=2\npreset_system=0",
       [](const Settings& s) {
         // A version that can be read stops the migration, so the preset switched off in the same
         // text stays off and no fingerprint is made.
         return s.exclusion_presets_version == 2 && !s.preset_system && !s.legacy_exclusion_fingerprint;
       }},
      {"exclusion_presets_version=x\npreset_system=0",
       [](const Settings& s) {
         // A version that cannot be read counts as none, so the text migrates and the preset comes
         // back on. The next row does the same with 4294967296, one more than 32 bits can hold.
         return s.exclusion_presets_version == 1 && s.preset_system && s.legacy_exclusion_fingerprint;
       }},
      {"exclusion_presets_version=4294967296",
       [](const Settings& s) { return s.legacy_exclusion_fingerprint.has_value(); }},
      {"language=EN", [](const Settings& s) { return s.language == "auto"; }},
      {"language= ar ", [](const Settings& s) { return s.language == "ar"; }},
      {"language=fr", [](const Settings& s) { return s.language == "auto"; }},
      {"folders=/a| |  |/b|", [](const Settings& s) { return s.folders == Items{"/a", "/b"}; }},
      {"folders=/a\nfolders=/c", [](const Settings& s) { return s.folders == Items{"/c"}; }},
      {"index_folder= /x=y ", [](const Settings& s) { return s.index_folder == "/x=y"; }},
      {"no equals sign here\n# comment\n\n[Other]", [](const Settings& s) { return s.dark_mode == false; }},
      {"unknown_key=1\ndark_mode=1", [](const Settings& s) { return s.dark_mode; }},
      {"=1", [](const Settings& s) { return s == read_settings(""); }},
  };
  // Each text is read as a whole file of its own. Many have no section line, and their keys count
  // all the same.
  for (const auto& c : cases) EXPECT_TRUE(c.check(read_settings(c.text))) << c.text;
}

TEST(ReadSettings, ServerLines) {
  struct Case {
    const char* text;
    size_t servers;
    const char* key_file;  // of the first server
    const char* trust;
  } cases[] = {
      {"server=sftp://u@h/x\nserver_key=sftp://u@h/x\t/k", 1, "/k", ""},
      {"server_key=sftp://u@h/x\t/k\nserver=sftp://u@h/x", 1, "", ""},  // before its server
      {"server=sftp://u@h/x\nserver_key=sftp://u@h/y\t/k", 1, "", ""},  // names no server
      {"server=sftp://u@h/x\nserver_key=sftp://u@h/x /k", 1, "", ""},   // no TAB
      {"server=sftp://u@h/x\nserver_trust= sftp://u@h/x \t SHA256:z ", 1, "", "SHA256:z"},
      {"server=sftp://u@h/x\nserver=SFTP://u@h:22/x/\nserver_key=sftp://u@h/x\t/k", 1, "/k", ""},
      {"server=not a server\nserver=ftp://h/", 1, "", ""},
      {"server=ftp://a/\nserver=ftp://b/", 2, "", ""},
      {"server=sftp://u@h/x\nserver_key=sftp://u@h/x\t/k1\nserver_key=sftp://u@h/x\t/k2", 1, "/k2", ""},
  };
  for (const auto& c : cases) {
    Settings s = read_settings(c.text);
    // This must stop the test on a mismatch, because the next lines read the first server.
    ASSERT_EQ(s.servers.size(), c.servers) << c.text;
    EXPECT_EQ(s.servers[0].key_file, c.key_file) << c.text;
    EXPECT_EQ(s.servers[0].trusted_fingerprint, c.trust) << c.text;
  }
}

TEST(ReadSettings, DuplicateServersKeepTheFirst) {
  // The third address equals the first once the scheme's case and the default port 21 are set
  // aside. It is dropped, and the order of the others stays.
  Settings s = read_settings("server=ftp://h/a\nserver=ftp://other/\nserver=FTP://h:21/a");
  ASSERT_EQ(s.servers.size(), 2u);
  EXPECT_EQ(server_path_text(s.servers[0]), "ftp://h/a");
  EXPECT_EQ(server_path_text(s.servers[1]), "ftp://other/");
}

TEST(ReadSettings, CrLfAndLfReadAlike) {
  std::string crlf = write_settings(populated());
  std::string lf;
  // No value in the record holds a carriage return, so removing them all changes the line ends and
  // nothing else.
  for (char c : crlf)
    if (c != '\r') lf.push_back(c);
  EXPECT_EQ(read_settings(lf), read_settings(crlf));
  EXPECT_EQ(read_settings(lf), populated());
}

TEST(ReadSettings, CutFileKeepsWhatWasWhole) {
  // A file cut anywhere reads without harm: every whole line before the cut
  // holds, and the line that was cut is read as far as it goes.
  const std::string text = write_settings(populated());
  // The last round cuts nothing, so the complete text is covered as well.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    Settings s = read_settings(std::string_view(text).substr(0, cut));
    // Before this offset the line may be cut inside its value, and a shortened folder is then a
    // fair result. From here on the line is whole, and the value has to be exact.
    if (cut >= text.find("index_folder=") + std::string("index_folder=/data/nvfind index\r\n").size()) {
      ASSERT_EQ(s.index_folder, "/data/nvfind index") << "cut at " << cut;
    }
  }
  // The version line comes after language and is cut off too, so this read migrates. The checks
  // below therefore look only at fields that a migration leaves alone.
  Settings half = read_settings(std::string_view(text).substr(0, text.find("language=")));
  EXPECT_EQ(half.folders, populated().folders);
  EXPECT_TRUE(half.dark_mode);
  EXPECT_EQ(half.language, "auto");
}

TEST(ReadSettings, BadBytesSpoilOneValueOnly) {
  std::string text = write_settings(populated());
  size_t at = text.find("/home/u/docs");
  // Offset 6 is the letter u, after the six bytes of "/home/". The lone FF byte comes back as the
  // replacement character, three bytes in UTF-8.
  text.replace(at + 6, 1, "\xFF");  // "/home/\xFFdocs"
  Settings s = read_settings(text);
  EXPECT_EQ(s.folders, (Items{"/home/\xEF\xBF\xBD/docs", "/srv/share=x"}));
  Settings want = populated();
  // The damaged field is copied over, so the comparison covers all other fields at once.
  want.folders = s.folders;
  EXPECT_EQ(s, want) << "every other value survives";
}

TEST(WriteSettings, LeavesOutWhatCannotComeBack) {
  Settings s;
  // Written as it is, the second folder would start a server line of its own, and the third would
  // come back as two folders, /c and d.
  s.folders = {"/a", "/b\nserver=sftp://evil/", "/c|d", "/e"};
  s.skip_drives = {"/m\r"};
  s.exclude_folders = {"x", "y\nz"};
  s.index_folder = "/idx\r\nlanguage=ar";
  // Items of this field are judged one by one: the one with a line break inside goes, its
  // neighbours stay, and the quoted q;r counts as one item.
  s.exclude_files = "*.tmp;bad\nline=1;\"q;r\"";
  ServerRecord a = server("sftp://h/x");
  // A bad key file costs only its server_key line; the server is still written. The fingerprint
  // has its break at the end, where trimming is enough.
  a.key_file = "/k\nserver=ftp://evil/";
  a.trusted_fingerprint = "SHA256:\r";
  s.servers = {a, server("sftp://h/x"), server("ftp://ok/")};

  std::vector<LeftOutValue> left_out;
  std::string text = write_settings(s, &left_out);
  // The reports follow the order of the lines in the file. For a key file the report names the
  // server's address instead of the path. The drive "/m\r" is missing here, because trimming saved
  // it.
  EXPECT_EQ(left_out, (std::vector<LeftOutValue>{
                          {"index_folder", "/idx\r\nlanguage=ar"},
                          {"folders", "/b\nserver=sftp://evil/"},
                          {"folders", "/c|d"},
                          {"exclude_folders", "y\nz"},
                          {"exclude_files", "bad\nline=1"},
                          {"server_key", "sftp://h/x"},
                          {"server", "sftp://h/x"},
                      }));

  // One line per field, one per server and one for the trusted fingerprint:
  // no value started a line of its own.
  size_t lines = std::count(text.begin(), text.end(), '\n');
  EXPECT_EQ(lines, 1u + 28u + 3u);
  // Equal counts mean that each carriage return belongs to a line end and none slipped in with a
  // value. The cast is there because std::count gives a signed number.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), static_cast<long>(lines));

  Settings back = read_settings(text);
  EXPECT_EQ(back.folders, (Items{"/a", "/e"}));
  EXPECT_EQ(back.skip_drives, Items{"/m"}) << "a trailing line break is trimmed, not the item dropped";
  EXPECT_EQ(back.exclude_folders, Items{"x"});
  EXPECT_EQ(back.index_folder, "");
  EXPECT_EQ(back.language, "auto");
  EXPECT_EQ(back.exclude_files, "*.tmp;\"q;r\"");
  ASSERT_EQ(back.servers.size(), 2u);
  EXPECT_EQ(server_path_text(back.servers[0]), "sftp://h/x");
  EXPECT_EQ(back.servers[0].key_file, "");
  EXPECT_EQ(back.servers[0].trusted_fingerprint, "SHA256:");
  EXPECT_EQ(server_path_text(back.servers[1]), "ftp://ok/");
}

TEST(WriteSettings, ValuesEndingInALineBreakAreTrimmedNotDropped) {
  // What an editor or a pasted text leaves at the end of a value: the reader
  // trims it, so the writer does too instead of losing the value.
  Settings s;
  s.only_files = "*.txt\r";
  // Each item is trimmed by itself, so the break after the semicolon disappears as well as the one
  // at the end.
  s.exclude_files = "*.tmp;\n*.log\r\n";
  s.index_folder = "/idx\r\n";
  // The middle folder is blank once trimmed. It vanishes without a report, since nothing of value
  // was lost.
  s.folders = {"/a\n", "\r\n", "/b"};
  s.exclude_folders = {"node_modules\r"};
  ServerRecord a = server("sftp://h/x");
  a.key_file = "/k/id\n";
  a.trusted_fingerprint = "SHA256:abc\r\n";
  s.servers = {a};
  std::vector<LeftOutValue> left_out;
  Settings back = read_settings(write_settings(s, &left_out));
  EXPECT_TRUE(left_out.empty());
  EXPECT_EQ(back.only_files, "*.txt");
  EXPECT_EQ(back.exclude_files, "*.tmp;*.log");
  EXPECT_EQ(back.index_folder, "/idx");
  EXPECT_EQ(back.folders, (Items{"/a", "/b"}));
  EXPECT_EQ(back.exclude_folders, Items{"node_modules"});
  ASSERT_EQ(back.servers.size(), 1u);
  EXPECT_EQ(back.servers[0].key_file, "/k/id");
  EXPECT_EQ(back.servers[0].trusted_fingerprint, "SHA256:abc");
}

TEST(WriteSettings, BytesThatAreNotUtf8AreNeverWritten) {
  // A folder name from the disk can hold any bytes; the file stays UTF-8 and
  // such a value is left out and reported, readable.
  Settings s;
  s.folders = {"/ok", "/bad\xFF"};
  // C3 opens a two-byte character whose second byte never comes, so this is invalid although the
  // byte itself can occur in UTF-8.
  s.skip_drives = {"/mnt/\xC3"};
  s.index_folder = "/idx\xFE";
  s.exclude_files = "*.a;\xFF.b";
  ServerRecord a = server("sftp://h/x");
  // The folder is set after parsing, so the bad byte reaches the writer without going through the
  // address parser.
  a.folder = "/d\xFF";
  ServerRecord b = server("ftp://ok/");
  b.key_file = "/k\xFF";
  s.servers = {a, b};
  std::vector<LeftOutValue> left_out;
  const std::string text = write_settings(s, &left_out);
  EXPECT_TRUE(is_valid_utf8(text));
  // The reports replace each bad byte with the replacement character, so they can be shown to the
  // user. A bad folder costs the whole server, a bad key file only the key line.
  EXPECT_EQ(left_out, (std::vector<LeftOutValue>{
                          {"index_folder", "/idx\xEF\xBF\xBD"},
                          {"skip_drives", "/mnt/\xEF\xBF\xBD"},
                          {"folders", "/bad\xEF\xBF\xBD"},
                          {"exclude_files", "\xEF\xBF\xBD.b"},
                          {"server", "sftp://h/d\xEF\xBF\xBD"},
                          {"server_key", "ftp://ok/"},
                      }));
  Settings back = read_settings(text);
  EXPECT_EQ(back.folders, Items{"/ok"});
  // The separator of the dropped item stays behind; as the blank item after it means nothing, the
  // rule for *.a is not affected.
  EXPECT_EQ(back.exclude_files, "*.a;");
  ASSERT_EQ(back.servers.size(), 1u);
  EXPECT_EQ(server_path_text(back.servers[0]), "ftp://ok/");
}

TEST(WriteSettings, LeavesOutServersWhoseTextDoesNotParseBack) {
  Settings s;
  ServerRecord odd;
  odd.host = "";  // no host: the text cannot be read back
  odd.protocol = ServerProtocol::Ftp;
  odd.port = 21;
  ServerRecord tabbed = server("sftp://h/x");
  // A TAB divides address from value in a server_key line, so an address that contains one cannot
  // be told apart from the key path.
  tabbed.folder = "/a\tb";
  tabbed.key_file = "/k";
  s.servers = {odd, tabbed};
  std::vector<LeftOutValue> left_out;
  Settings back = read_settings(write_settings(s, &left_out));
  EXPECT_EQ(left_out, (std::vector<LeftOutValue>{{"server", server_path_text(odd)},
                                                 {"server_key", server_path_text(tabbed)}}));
  // The server line itself comes back; its key line could not have found it.
  ASSERT_EQ(back.servers.size(), 1u);
  EXPECT_EQ(server_path_text(back.servers[0]), server_path_text(tabbed));
  EXPECT_EQ(back.servers[0].key_file, "");
}

// The order of the members matters: they are initialised from top to bottom, and both the variable
// and the path are built from dir_.
class SettingsFileTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  testing::ScopedEnv xdg_{"XDG_CONFIG_HOME", dir_.path()};
  std::string path_ = dir_.path() + "/NelvoFind/NelvoFind.ini";
};

TEST_F(SettingsFileTest, MissingFileGivesUnmigratedDefaults) {
  EXPECT_EQ(settings_file_path(), path_);
  // load_settings hides the error and gives the defaults, whereas read_settings_file below returns
  // it, so a caller can tell a missing file from a bad one.
  Settings s = load_settings();
  EXPECT_EQ(s, default_settings());
  EXPECT_FALSE(s.legacy_exclusion_fingerprint.has_value());
  auto read = read_settings_file(path_);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind(), IoErrorKind::not_found);
}

TEST_F(SettingsFileTest, SaveThenLoad) {
  auto saved = save_settings(populated());
  ASSERT_TRUE(saved.has_value()) << saved.error().message();
  // A successful save carries the list of left-out values; empty means that everything was
  // written.
  EXPECT_TRUE(saved->empty());
  EXPECT_EQ(load_settings(), populated());
  EXPECT_EQ(slurp(path_), write_settings(populated()));

  // Saving again replaces the file whole and leaves no temporary behind.
  ASSERT_TRUE(save_settings(default_settings()).has_value());
  EXPECT_EQ(load_settings(), default_settings());
  // One entry means that only the settings file itself is in the folder.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path() + "/NelvoFind")) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(SettingsFileTest, SaveReportsLeftOutValues) {
  Settings s;
  s.folders = {"/ok", "/not\nok"};
  auto saved = save_settings(s);
  // Leaving a value out does not make the save fail, so a caller has to look at the list to learn
  // about it.
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(*saved, (std::vector<LeftOutValue>{{"folders", "/not\nok"}}));
  EXPECT_EQ(load_settings().folders, Items{"/ok"});
}

TEST_F(SettingsFileTest, CutWriteKeepsTheOldFile) {
  ASSERT_TRUE(save_settings(populated()).has_value());
  const std::string before = slurp(path_);

  // A file-size limit cuts the write short, as a full disk would.
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it turns into an
  // ordinary write error.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // The default text is longer than 64 bytes: its first four lines take 61, so the write breaks
  // off inside the skip_drives line.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto saved = save_settings(default_settings());
  // Limit and handler go back before any ASSERT can leave the test, or later tests would fail to
  // write their files.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(slurp(path_), before);
  Settings s = load_settings();
  EXPECT_EQ(s, populated()) << "servers kept, presets not switched back on";
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path() + "/NelvoFind")) ++entries;
  EXPECT_EQ(entries, 1u) << "the failed write removed its temporary";
}

TEST_F(SettingsFileTest, FailedRenameRemovesTheTemporary) {
  // A folder stands where the settings file should go, so the new text can be written in full and
  // the failure comes only when it is moved into place.
  ASSERT_TRUE(fs::create_directories(dir_.path() + "/dirfile/NelvoFind.ini"));
  auto saved = save_settings_to(dir_.path() + "/dirfile/NelvoFind.ini", default_settings());
  ASSERT_FALSE(saved.has_value()) << "renaming over a folder fails";
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_.path() + "/dirfile")) ++entries;
  // The entry left is the folder created above.
  EXPECT_EQ(entries, 1u);
}

TEST_F(SettingsFileTest, MissingParentsAreCreated) {
  // The path is passed in directly here, so the environment variable plays no part.
  std::string deep = dir_.path() + "/a/b/c/NelvoFind.ini";
  ASSERT_TRUE(save_settings_to(deep, populated()).has_value());
  auto read = read_settings_file(deep);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, populated());
}

TEST_F(SettingsFileTest, FolderCannotBeMade) {
  // A plain file has the name of the settings folder, so the folder cannot be created, and loading
  // finds nothing to read below it.
  spit(dir_.path() + "/NelvoFind", "a file where the folder should be");
  auto saved = save_settings(default_settings());
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(load_settings(), default_settings());
}

TEST_F(SettingsFileTest, KeepsPermissionsAndLinks) {
  ASSERT_TRUE(save_settings(default_settings()).has_value());
  // Each save puts a new file in place of the old one, so the mode has to be carried over;
  // otherwise a file closed to other users could become readable for them.
  ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
  ASSERT_TRUE(save_settings(populated()).has_value());
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  // The mask removes the bits for the file type, which st_mode holds next to the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A settings file kept elsewhere and linked in stays linked.
  std::string real = dir_.path() + "/dotfiles-NelvoFind.ini";
  fs::rename(path_, real);
  // Replacing the link itself would leave a plain file here and old settings in the real one. The
  // two checks after the save cover one half each.
  fs::create_symlink(real, path_);
  ASSERT_TRUE(save_settings(default_settings()).has_value());
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(slurp(real), write_settings(default_settings()));
}

TEST_F(SettingsFileTest, StaleTemporaryDoesNotBlock) {
  ASSERT_TRUE(save_settings(default_settings()).has_value());
  // Temporaries a crashed run of the same process id could have left.
  for (int n = 0; n < 64; ++n)
    spit(path_ + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(n), "left by a crashed run");
  // The leftovers carry the id of this very process, which is running, so the cleaning up of files
  // from ended processes does not remove them. The save has to get past them by itself.
  ASSERT_TRUE(save_settings(populated()).has_value());
  EXPECT_EQ(load_settings(), populated());
}

TEST_F(SettingsFileTest, WhatIsNoRegularFileGivesTheDefaultsAtOnce) {
  // A FIFO would hang a blocking open for good (the window would never
  // start), and a sparse file of 8 GiB would be read whole.
  fs::create_directories(dir_.path() + "/NelvoFind");
  // The three kinds fail in different ways: a FIFO without a writer blocks, /dev/zero has no end,
  // and the sparse file is a regular file, so a look at the file type alone would let it through.
  for (const char* kind : {"fifo", "zero", "sparse"}) {
    std::error_code ec;
    // Removing the path takes away the link to /dev/zero and not its target. In the first round
    // there is nothing to remove, and with ec no error is thrown.
    fs::remove(path_, ec);
    if (std::string_view(kind) == "fifo") {
      ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    } else if (std::string_view(kind) == "zero") {
      fs::create_symlink("/dev/zero", path_);
    } else {
      spit(path_, "");
      // 8 << 30 is 8 GiB, which takes almost no disk space because the file is a hole. The shift
      // needs the wide type, as the result does not fit into an int.
      fs::resize_file(path_, std::uintmax_t{8} << 30);
    }
    // The load runs in a thread of its own, so that a read that hangs shows as a timeout and not
    // as a test run that never ends.
    auto loaded = std::async(std::launch::async, [] { return load_settings(); });
    if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // The thread still has to finish, since get() below waits for it. Opening the FIFO for
      // writing wakes a blocked reader, and closing it gives that reader the end of the file.
      // O_NONBLOCK makes the open fail instead of hanging when nobody reads.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      ADD_FAILURE() << kind << " held the read up";
    }
    EXPECT_EQ(loaded.get(), default_settings()) << kind;
    auto read = read_settings_file(path_);
    ASSERT_FALSE(read) << kind;
    // The kind differs from not_found, so a caller can tell that something is there but cannot be
    // used.
    EXPECT_EQ(read.error().kind(), IoErrorKind::invalid_data) << kind;
  }
}

TEST_F(SettingsFileTest, TemporariesOfKilledSavesAreRemoved) {
  // Every run writes its temporaries under its own process id: those of runs
  // killed while saving would pile up with each one.
  fs::create_directories(dir_.path() + "/NelvoFind");
  const long dead = testing::ended_process_id();
  // A temporary is named after the settings file, followed by .tmp, the process id, a dash and a
  // number. Two numbers show that all files of an ended process go, not just the first.
  const std::string killed = path_ + ".tmp" + std::to_string(dead) + "-0";
  const std::string killed_later = path_ + ".tmp" + std::to_string(dead) + "-17";
  // The parent of the test process is alive during the test, so its id stands for another running
  // instance.
  const std::string running = path_ + ".tmp" + std::to_string(getppid()) + "-0";
  // With x in place of a process id the name does not fit the pattern, and the file has to stay.
  const std::string other = path_ + ".tmpx-0";
  for (const std::string& f : {killed, killed_later, running, other}) spit(f, "partial");
  ASSERT_TRUE(save_settings(populated()).has_value());
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_FALSE(fs::exists(killed_later));
  EXPECT_TRUE(fs::exists(running)) << "a running process may be writing its own";
  EXPECT_TRUE(fs::exists(other)) << "not a temporary of ours";
  EXPECT_EQ(load_settings(), populated());
}

TEST_F(SettingsFileTest, UnreadableBytesDoNotResetTheFile) {
  ASSERT_TRUE(save_settings(populated()).has_value());
  std::string text = slurp(path_);
  // The bad bytes form a line of their own in front of dark_mode. Its key is unknown, so the line
  // is skipped and every real value reads as before.
  text.insert(text.find("dark_mode=") , "\xC3\x28junk=\xFF\r\n");
  spit(path_, text);
  EXPECT_EQ(load_settings(), populated());
}

}  // namespace
}  // namespace nv
