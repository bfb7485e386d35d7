#include "core/query/content_term.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/query/query_compile.h"
#include "core/query/search_generation.h"

namespace nv {
namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string path;
  bool is_folder = false;
  std::uint64_t size = 0;  // as the index recorded it
};

// A small tree of real files, FIFOs and devices, and the search generation
// of a running search; both are put back afterwards.
class ContentTermTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "nvfind-term-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    add_file("readme.txt", "Read me first.\nThe NEEDLE is here.\n");
    add_file("other.txt", "nothing to see");
    add_file("wide.txt", std::string("n\0e\0e\0d\0l\0e\0", 12));
    add_file("latin1.txt", "caf\xE9 NEEDL\xC9");
    fs::create_directory(root_ / "needle-folder");
    entries_.push_back({(root_ / "needle-folder").string(), true, 0});
    mkfifo((root_ / "pipe").c_str(), 0644);
    entries_.push_back({(root_ / "pipe").string(), false, 0});
    entries_.push_back({"/dev/zero", false, 0});
    entries_.push_back({(root_ / "gone.txt").string(), false, 10});
    SortGeneration::store(5);
    search_tls_slot() = 5;
  }
  void TearDown() override {
    SortGeneration::store(0);
    search_tls_slot() = 0;
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void add_file(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
    entries_.push_back({(root_ / name).string(), false, bytes.size()});
  }

  static const ContentTerm& content_of(const QueryNode& node) { return std::get<ContentTerm>(node.value); }

  std::vector<std::string> matching(const std::string& query) {
    QueryNode node = compile_query(query, 0, {}, false);
    std::vector<std::string> out;
    for (const Entry& e : entries_) {
      if (content_term_matches(content_of(node), e.is_folder, e.size, [&] { return e.path; }))
        out.push_back(fs::path(e.path).filename().string());
    }
    return out;
  }

  fs::path root_;
  std::vector<Entry> entries_;
};

TEST_F(ContentTermTest, MatchesFilesByContentInEachEncoding) {
  using V = std::vector<std::string>;
  struct Case {
    const char* query;
    V want;
  } cases[] = {
      {"content:needle", {"readme.txt"}},
      {"case:content:needle", {}},
      {"case:content:NEEDLE", {"readme.txt"}},
      {"utf16content:needle", {"wide.txt"}},
      {"ansicontent:café", {"latin1.txt"}},
      {"ansicontent:needlé", {"latin1.txt"}},
      {"content:café", {}},  // the Latin-1 file holds no UTF-8 é
      {"regex:content:read.*first", {"readme.txt"}},
      {"content:zero", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(matching(c.query), c.want) << c.query;
}

TEST_F(ContentTermTest, FoldersLargeFilesAndOutdatedSearchesOpenNothing) {
  QueryNode node = compile_query("content:needle", 0, {}, false);
  const ContentTerm& term = content_of(node);
  const std::string readme = (root_ / "readme.txt").string();
  int opened = 0;
  auto path_of = [&] {
    ++opened;
    return readme;
  };
  EXPECT_TRUE(content_term_matches(term, false, 40, path_of));
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(content_term_matches(term, true, 40, path_of));
  EXPECT_FALSE(content_term_matches(term, false, 2147483648u, path_of));  // too large by the index
  EXPECT_TRUE(content_term_matches(term, false, 2147483647u, path_of));   // the real size counts then
  EXPECT_EQ(opened, 2);
  SortGeneration::store(6);  // a newer search started
  EXPECT_FALSE(content_term_matches(term, false, 40, path_of));
  EXPECT_EQ(opened, 2);
}

TEST_F(ContentTermTest, TermsCompiledOffTheSearchThreadNeverRead) {
  search_tls_slot() = 0;  // the GUI thread's slot
  QueryNode node = compile_query("content:needle", 0, {}, false);
  EXPECT_FALSE(content_term_matches_path(content_of(node), false, 40, (root_ / "readme.txt").string()));
}

// The search worker matches entries in blocks; once the window starts a newer
// search, the entries still to come in the block open no file.
TEST_F(ContentTermTest, ReplacedSearchStopsOpeningFilesAtTheNextEntry) {
  for (int i = 0; i < 20; ++i) add_file("file" + std::to_string(i) + ".txt", "needle");
  QueryNode node = compile_query("content:needle", 0, {}, false);
  const ContentTerm& term = content_of(node);
  int opened = 0, matched = 0;
  for (const Entry& e : entries_) {
    bool m = content_term_matches(term, e.is_folder, e.size, [&] {
      if (++opened == 3) SortGeneration::store(6);  // the user typed on
      return e.path;
    });
    matched += m ? 1 : 0;
  }
  EXPECT_EQ(opened, 3);
  // readme.txt matched, other.txt did not; the third file was cancelled
  // before its first block was searched.
  EXPECT_EQ(matched, 1);
}

}  // namespace
}  // namespace nv
