// Function words matched over an index of a real temporary tree: sizes, dates
// under several time-zone rules, lengths, extensions, type words, parents,
// name starts and ends, and file contents, with a FIFO, a link to /dev/zero and
// a link to a file above 2 GiB in the tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/index/entry_names.h"
#include "core/index/index_store.h"
#include "core/query/query_compile.h"
#include "core/query/query_match.h"
#include "core/query/search_generation.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

std::int64_t utc(int y, int mo, int d, int h = 0, int mi = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  return static_cast<std::int64_t>(timegm(&tm));
}

std::string utf16le(std::u16string_view s) {
  std::string out = "\xFF\xFE";
  for (char16_t u : s) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

class FunctionMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "nvfind-functions-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    const std::int64_t old = utc(2022, 1, 1);
    file("notes.txt", "Meeting notes: the quick brown fox\n", utc(2024, 5, 15, 12));
    file("wide.txt", utf16le(u"Grüße aus Köln"), utc(2023, 12, 31, 23, 30));
    file("latin1.txt", "caf\xE9 au lait", utc(2025, 1, 1));
    file("README", "read me", old);
    file("movie.MKV", "", utc(2024, 3, 10, 6));  // 01:00 in New York, the day clocks go forward
    sparse("song.mp3", 3 << 20, old);
    sparse("huge.bin", off_t{3} << 30, old);  // takes no disk space
    fs::create_directories(root_ / "docs" / "sub");
    file("docs/report.pdf", std::string(2048, 'p'), old);
    file("docs/sub/deep.txt", "deep down", old);
    ASSERT_EQ(mkfifo((root_ / "pipe").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", root_ / "zero");
    fs::create_symlink(root_ / "huge.bin", root_ / "big-link");
    for (const char* p : {"pipe", "zero", "big-link", "docs/sub", "docs"}) touch(p, old);
    touch(".", old);
    index_tree();
    saved_tz_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
    SortGeneration::store(9);
    search_tls_slot() = 9;
  }

  void TearDown() override {
    SortGeneration::store(0);
    search_tls_slot() = 0;
    use_tz(saved_tz_ ? saved_tz_->c_str() : nullptr);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static void use_tz(const char* tz) {
    if (tz)
      setenv("TZ", tz, 1);
    else
      unsetenv("TZ");
    tzset();
  }

  void touch(const std::string& rel, std::int64_t mtime) {
    timespec times[2] = {{static_cast<time_t>(mtime), 0}, {static_cast<time_t>(mtime), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root_ / rel).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << rel;
  }
  void file(const std::string& rel, const std::string& bytes, std::int64_t mtime) {
    std::ofstream(root_ / rel, std::ios::binary) << bytes;
    touch(rel, mtime);
  }
  void sparse(const std::string& rel, off_t size, std::int64_t mtime) {
    int fd = ::open((root_ / rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    ::close(fd);
    touch(rel, mtime);
  }

  // The tree as a scan records it: names, and sizes and times from lstat.
  void index_tree() {
    struct stat st {};
    ASSERT_EQ(lstat(root_.c_str(), &st), 0);
    EntryId root = store_.insert_entry_next(root_.string(), kNoEntry, true, 0, st.st_mtime);
    add_children(root_, root);
  }
  void add_children(const fs::path& dir, EntryId parent) {
    std::vector<fs::path> children;
    for (const auto& e : fs::directory_iterator(dir)) children.push_back(e.path());
    std::sort(children.begin(), children.end());
    for (const fs::path& p : children) {
      struct stat st {};
      ASSERT_EQ(lstat(p.c_str(), &st), 0);
      bool folder = S_ISDIR(st.st_mode);
      EntryId id = store_.insert_entry_next(p.filename().string(), parent, folder,
                                            folder ? 0 : static_cast<std::uint64_t>(st.st_size), st.st_mtime);
      if (folder) add_children(p, id);
    }
  }

  // The paths below the root that match, sorted, joined by " ".
  std::string search(const std::string& text) {
    QueryNode q = compile_query(text, 0, {}, false);
    std::vector<std::string> hits;
    const std::string prefix = root_.string() + "/";
    for (EntryId id = 0; id < store_.entry_total(); ++id) {
      if (!store_.record(id).live() || !match_query_node(q, store_, id)) continue;
      std::string p = entry_path(store_, id);
      hits.push_back(p.starts_with(prefix) ? p.substr(prefix.size()) : "<root>");
    }
    std::sort(hits.begin(), hits.end());
    std::string out;
    for (const auto& h : hits) out += (out.empty() ? "" : " ") + h;
    return out;
  }

  fs::path root_;
  IndexStore store_;
  std::optional<std::string> saved_tz_;
};

struct Case {
  std::string query;
  std::string want;
};

TEST_F(FunctionMatchTest, SizesLengthsExtensionsAndNames) {
  const std::string r = root_.string();
  Case cases[] = {
      {"size:empty", "movie.MKV pipe"},
      {"size:3mb", "song.mp3"},
      {"size:>1mb", "huge.bin song.mp3"},
      {"size:gigantic", "huge.bin"},
      {"size:2k", "docs/report.pdf"},
      {"size:1-9", "README docs/sub/deep.txt zero"},  // a link's own size is its target text
      {"size:<=0", "movie.MKV pipe"},   // folders never match a size
      {"size:abc", ""},
      {"!size:abc", search("")},
      {"len:4", "docs pipe zero"},
      {"len:>=10", "<root> docs/report.pdf latin1.txt"},  // the root's name is its whole path
      {"len:<4", "docs/sub"},
      {"ext:txt;PDF", "docs/report.pdf docs/sub/deep.txt latin1.txt notes.txt wide.txt"},
      {"ext:mkv", "movie.MKV"},
      {"ext:", ""},
      {"audio:", "song.mp3"},
      {"video:", "movie.MKV"},
      {"video:mov", "movie.MKV"},
      {"video:zzz", ""},
      {"doc:", "docs/report.pdf docs/sub/deep.txt latin1.txt notes.txt wide.txt"},
      {"doc:notes", "notes.txt"},
      {"doc:!notes", ""},  // a type word's value is plain text
      {"parent:" + r + "/docs/", "docs/report.pdf docs/sub"},
      {"infolder:" + r + "/DOCS/sub", "docs/sub/deep.txt"},
      {"file:parent:" + r + "/docs", "docs/report.pdf"},
      {"startwith:RE", "README docs/report.pdf"},
      {"case:startwith:re", "docs/report.pdf"},
      {"endwith:.TXT", "docs/sub/deep.txt latin1.txt notes.txt wide.txt"},
      {"path:endwith:sub/deep.txt", "docs/sub/deep.txt"},
      {"folder:startwith:d", "docs"},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.query), c.want) << c.query;
}

TEST_F(FunctionMatchTest, DatesUnderSeveralTimeZoneRules) {
  struct TzCase {
    const char* tz;
    std::string query;
    std::string want;
  } cases[] = {
      // 2023-12-31 23:30 UTC is still 2023 in New York and already 2024 in Berlin;
      // 2025-01-01 00:00 UTC is still 2024 in New York.
      {"UTC0", "file:dm:2024", "movie.MKV notes.txt"},
      {kNewYork, "file:dm:2024", "latin1.txt movie.MKV notes.txt"},
      {kBerlin, "file:dm:2024", "movie.MKV notes.txt wide.txt"},
      {"UTC0", "dm:>2024", "latin1.txt"},
      {kNewYork, "dm:>2024", ""},
      {kBerlin, "dm:>=2025", "latin1.txt"},
      {kNewYork, "dm:<=2023", "<root> README big-link docs docs/report.pdf docs/sub docs/sub/deep.txt huge.bin "
                              "pipe song.mp3 wide.txt zero"},
      // The day New York's clocks go forward has 23 hours; 01:00 local lies inside it.
      {kNewYork, "dm:10.03.2024", "movie.MKV"},
      {kNewYork, "dm:2024-03-09", ""},
      {kBerlin, "dm:2024-03-10", "movie.MKV"},
      {kNewYork, "datemodified:2023..2024", "latin1.txt movie.MKV notes.txt wide.txt"},
      {kNewYork, "dm:05/2024", "notes.txt"},
      {kNewYork, "dm:2024-13", ""},
      {kNewYork, "dm:2147483647-12", ""},
      {kNewYork, "dm:31.12.2147483647", ""},
  };
  for (const auto& c : cases) {
    use_tz(c.tz);
    EXPECT_EQ(search(c.query), c.want) << c.tz << " " << c.query;
  }
}

TEST_F(FunctionMatchTest, ContentsOfRealFiles) {
  Case cases[] = {
      {"content:QUICK", "notes.txt"},
      {"case:content:QUICK", ""},
      {"utf16content:köln", "wide.txt"},
      {"content:köln", ""},
      {"ansicontent:CAFÉ", "latin1.txt"},
      {"ansicontent:€", ""},
      {"content:\"brown fox\"", "notes.txt"},
      {"regex:content:quick\\s+brown", "notes.txt"},
      {"doc: content:deep", "docs/sub/deep.txt"},
      {"doc:content:deep", ""},  // a type word's value is plain text, never a function
      {"content:read me", "README"},  // And(me, content:read): only README has "me" in its name too
      // Every readable regular file of at most 2 GiB matches an expression that
      // matches the empty text; the FIFO, /dev/zero and the link to a file
      // above 2 GiB are never read, and the search ends.
      {"regex:content:^", "README docs/report.pdf docs/sub/deep.txt latin1.txt movie.MKV notes.txt song.mp3 "
                          "wide.txt"},
      {"content:", search("")},
      {"file:content:", search("file:")},
  };
  for (const auto& c : cases) EXPECT_EQ(search(c.query), c.want) << c.query;
}

TEST_F(FunctionMatchTest, ContentOfAnOutdatedSearchMatchesNothing) {
  QueryNode q = compile_query("content:quick", 0, {}, false);
  SortGeneration::store(10);  // the window started a newer search
  for (EntryId id = 0; id < store_.entry_total(); ++id) EXPECT_FALSE(match_query_node(q, store_, id)) << id;
}

}  // namespace
}  // namespace nv
