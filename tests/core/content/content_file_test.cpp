#include "core/content/content_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/unprivileged_case.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <span>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nv {
namespace {

namespace fs = std::filesystem;

using nv::testing::TempDir;

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file of `size` bytes that takes no disk space, with `bytes` written at `offset`.
void write_sparse(const std::string& path, off_t size, off_t offset = 0, std::string_view bytes = {}) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(ftruncate(fd, size), 0);
  if (!bytes.empty()) {
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  }
  ::close(fd);
}

std::string utf16(std::u16string_view s, bool little_endian) {
  std::string out;
  for (char16_t u : s) {
    char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  }
  return out;
}

ContentPattern pattern(std::string_view value, ContentEncoding e = ContentEncoding::Default,
                      bool case_sensitive = false, bool regex = false) {
  ContentValue v = build_content_value(value, e, case_sensitive, regex);
  EXPECT_EQ(v.kind, ContentValueKind::Pattern) << value;
  return v.pattern;
}

class ContentFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_ / "notes.txt", "Meeting notes\nThe Quick brown fox, café au lait\n");
    write_file(dir_ / "utf16le.txt", "\xFF\xFE" + utf16(u"Grüße aus Köln 😀", true));
    write_file(dir_ / "utf16be.txt", "\xFE\xFF" + utf16(u"Grüße aus Köln 😀", false));
    write_file(dir_ / "ansi.txt", "Gr\xFC\xDF" "e aus K\xF6ln, caf\xE9");
    write_file(dir_ / "empty.txt", "");
    fs::create_directory(dir_ / "folder");
  }

  TempDir dir_;
};

TEST_F(ContentFileTest, FindsTextInEachEncoding) {
  using enum ContentEncoding;
  struct Case {
    const char* file;
    const char* value;
    ContentEncoding e;
    bool case_sensitive;
    bool want;
  } cases[] = {
      {"notes.txt", "quick", Default, false, true},
      {"notes.txt", "quick", Default, true, false},
      {"notes.txt", "Quick", Default, true, true},
      {"notes.txt", "CAFÉ", Default, false, true},
      {"notes.txt", "CAFÉ", Utf8, false, true},
      {"notes.txt", "café", SingleByte, false, false},  // UTF-8 é is two bytes
      {"notes.txt", "fox, c", Default, false, true},
      {"notes.txt", "notes\nthe", Default, false, true},
      {"notes.txt", "grüße", Default, false, false},
      {"utf16le.txt", "GRÜSSE", Utf16Le, false, false},  // one character never becomes two
      {"utf16le.txt", "GRÜßE", Utf16Le, false, true},
      {"utf16le.txt", "köln 😀", Utf16Le, false, true},
      {"utf16le.txt", "köln", Default, false, false},
      {"utf16be.txt", "KÖLN", Utf16Be, false, true},
      {"utf16be.txt", "köln", Default, false, false},
      {"ansi.txt", "KÖLN", SingleByte, false, true},
      {"ansi.txt", "Café", SingleByte, false, true},
      {"ansi.txt", "Café", SingleByte, true, false},
      {"ansi.txt", "köln", Default, false, false},
  };
  for (const auto& c : cases) {
    auto p = pattern(c.value, c.e, c.case_sensitive);
    auto found = file_contains(dir_ / c.file, p);
    ASSERT_TRUE(found) << c.file << " " << c.value << ": " << found.error().message();
    EXPECT_EQ(*found, c.want) << c.file << " " << c.value;
  }
}

TEST_F(ContentFileTest, ExpressionsOverTheWholeFile) {
  auto across = pattern("meeting.*fox", ContentEncoding::Default, false, true);
  EXPECT_EQ(file_contains(dir_ / "notes.txt", across), false);  // "." stops at the line end
  auto multiline = pattern("(?s)meeting.*fox", ContentEncoding::Default, false, true);
  EXPECT_EQ(file_contains(dir_ / "notes.txt", multiline), true);
  auto anything = pattern("x*", ContentEncoding::Default, false, true);
  EXPECT_EQ(file_contains(dir_ / "empty.txt", anything), true);  // the empty text matches x*
  EXPECT_EQ(file_contains(dir_ / "empty.txt", pattern("a")), false);
}

TEST_F(ContentFileTest, ThingsThatAreNoRegularFileAreRefused) {
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir_ / "zero-link");
  fs::create_symlink(dir_ / "fifo", dir_ / "fifo-link");
  fs::create_symlink(dir_ / "missing", dir_ / "dangling");
  auto p = pattern("a");
  struct Case {
    std::string path;
    IoErrorKind kind;
    const char* message;  // empty: any
  } cases[] = {
      {dir_ / "fifo", IoErrorKind::invalid_data, kNotRegularFile},
      {dir_ / "fifo-link", IoErrorKind::invalid_data, kNotRegularFile},
      {"/dev/zero", IoErrorKind::invalid_data, kNotRegularFile},
      {dir_ / "zero-link", IoErrorKind::invalid_data, kNotRegularFile},
      {"/dev/null", IoErrorKind::invalid_data, kNotRegularFile},
      {dir_ / "folder", IoErrorKind::invalid_data, kNotRegularFile},
      {dir_ / "missing", IoErrorKind::not_found, ""},
      {dir_ / "dangling", IoErrorKind::not_found, ""},
      {dir_ / "notes.txt/inside", IoErrorKind::not_found, ""},
      {"", IoErrorKind::not_found, ""},
  };
  for (const auto& c : cases) {
    // A FIFO without a writer must not block the search; a hung call would be
    // released by opening the writing end, and then fail the test.
    auto result = std::async(std::launch::async, [&] { return file_contains(c.path, p); });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      int fd = ::open((dir_ / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      ADD_FAILURE() << c.path << " blocked";
    }
    auto found = result.get();
    ASSERT_FALSE(found) << c.path;
    EXPECT_EQ(found.error().kind(), c.kind) << c.path << ": " << found.error().message();
    if (*c.message) {
      EXPECT_EQ(found.error().message(), c.message) << c.path;
    }
  }
}

TEST_F(ContentFileTest, FilesAboveTwoGibibytesAreNotRead) {
  // Sparse files: no disk space, only sizes.
  write_sparse(dir_ / "huge.bin", off_t{kMaxContentFileBytes} + 1, 0, "a");
  write_sparse(dir_ / "limit.bin", off_t{kMaxContentFileBytes});
  fs::create_symlink(dir_ / "huge.bin", dir_ / "huge-link");
  auto p = pattern("a");
  for (const char* name : {"huge.bin", "huge-link"}) {
    auto found = file_contains(dir_ / name, p);
    ASSERT_FALSE(found) << name;
    EXPECT_EQ(found.error().message(), kContentFileTooLarge) << name;
  }
  auto limit = MappedFile::open(dir_ / "limit.bin");
  ASSERT_TRUE(limit) << limit.error().message();
  EXPECT_EQ(limit->bytes().size(), static_cast<size_t>(kMaxContentFileBytes));
}

TEST_F(ContentFileTest, UnreadableFileIsAnError) {
  // Root reads every file: the case runs as another user, in a process of its
  // own (support/unprivileged_case.h).
  EXPECT_EQ(testing::run_unprivileged_case("ContentOfAnUnreadableFileIsAnError", dir_.path()),
            testing::kCasePassed);
}

TEST(Unprivileged, ContentOfAnUnreadableFileIsAnError) {
  if (testing::unprivileged_case_dir() == nullptr) GTEST_SKIP() << "runs in a process of its own";
  {
    TempDir dir("nvfind-content");
    write_file(dir / "secret.txt", "a");
    fs::permissions(dir / "secret.txt", fs::perms::none);
    auto found = file_contains(dir / "secret.txt", pattern("a"));
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().kind(), IoErrorKind::permission_denied);
  }
  testing::finish_unprivileged_case();
}

TEST_F(ContentFileTest, MatchesAcrossBlockBoundaries) {
  const off_t block = static_cast<off_t>(kContentBlockBytes);
  struct Case {
    off_t offset;
    const char* text;
  } cases[] = {
      {block - 1, "needle"},     // starts at the last byte of the first block
      {block - 5, "needle"},
      {block, "needle"},
      {2 * block - 3, "needle"},
      {3 * block - 6, "needle"},  // ends at the last byte of the file
  };
  auto p = pattern("NEEDLE");
  for (const auto& c : cases) {
    write_sparse(dir_ / "blocks.bin", 3 * block, c.offset, c.text);
    EXPECT_EQ(file_contains(dir_ / "blocks.bin", p), true) << c.offset;
  }
  auto utf16_pattern = pattern("needle", ContentEncoding::Utf16Le);
  write_sparse(dir_ / "blocks.bin", 3 * block, block - 7, utf16(u"needle", true));
  EXPECT_EQ(file_contains(dir_ / "blocks.bin", utf16_pattern), true);
}

// Files are read in pieces of kContentReadBytes into a reused buffer: a
// literal in any case is found wherever a piece boundary cuts it, in files
// read one after the other on one thread (a longer value after a shorter one
// grows the carried overlap), and several patterns are answered from one read.
TEST_F(ContentFileTest, LiteralAcrossReadPiecesInAnyCase) {
  const off_t piece = static_cast<off_t>(kContentReadBytes);
  const std::string word = "kasan_poison_slab";
  const char* const spellings[] = {"kasan_poison_slab", "KASAN_POISON_SLAB", "Kasan_Poison_Slab", "kAsAn_pOiSoN_sLaB"};
  auto p = pattern(word);
  auto shorter = pattern("ab");
  for (off_t cut = 0; cut <= static_cast<off_t>(word.size()); ++cut) {
    const std::string spelled = spellings[cut % 4];
    for (off_t boundary : {piece, 2 * piece, static_cast<off_t>(kContentBlockBytes)}) {
      write_sparse(dir_ / "pieces.bin", 3 * piece + 5, boundary - cut, spelled);
      EXPECT_EQ(file_contains(dir_ / "pieces.bin", shorter), true) << cut;
      EXPECT_EQ(file_contains(dir_ / "pieces.bin", p), true) << spelled << " cut at " << cut << " of " << boundary;
    }
  }
  // One byte short of the word on each side of a boundary: no match.
  write_sparse(dir_ / "pieces.bin", 3 * piece, piece - 8, word.substr(0, word.size() - 1));
  EXPECT_EQ(file_contains(dir_ / "pieces.bin", p), false);
  // The word in the last bytes of a file of whole pieces, and in a file shorter than the word.
  write_sparse(dir_ / "pieces.bin", 2 * piece, 2 * piece - static_cast<off_t>(word.size()), word);
  EXPECT_EQ(file_contains(dir_ / "pieces.bin", p), true);
  write_file(dir_ / "short.txt", "kasan");
  EXPECT_EQ(file_contains(dir_ / "short.txt", p), false);

  const ContentPattern several[] = {pattern("NOTES"), pattern("absent"), pattern("köln", ContentEncoding::Utf16Le),
                                    pattern("(?s)fox.*lait", ContentEncoding::Default, false, true)};
  std::vector<std::uint8_t> found;
  ASSERT_TRUE(find_in_file(dir_ / "notes.txt", std::span(several).first(2), found));
  EXPECT_EQ(found, (std::vector<std::uint8_t>{1, 0}));
  // With an expression of any length the file is searched whole, for every pattern.
  ASSERT_TRUE(find_in_file(dir_ / "notes.txt", several, found));
  EXPECT_EQ(found, (std::vector<std::uint8_t>{1, 0, 0, 1}));
  ASSERT_TRUE(find_in_file(dir_ / "utf16le.txt", several, found));
  EXPECT_EQ(found, (std::vector<std::uint8_t>{0, 0, 1, 0}));
  EXPECT_FALSE(find_in_file(dir_ / "missing.txt", several, found));
}

TEST_F(ContentFileTest, CancelledSearchStopsWithinOneBlock) {
  const off_t block = static_cast<off_t>(kContentBlockBytes);
  // The only match lies in the fifth block.
  write_sparse(dir_ / "big.bin", 8 * block, 4 * block + 10, "needle");
  auto p = pattern("needle");

  int asked = 0;
  auto never = [&] {
    ++asked;
    return false;
  };
  EXPECT_EQ(file_contains(dir_ / "big.bin", p, never), true);
  EXPECT_EQ(asked, 1 + 5);  // once before opening, then before each of five blocks

  // Cancelled while the second block is due: nothing after it is searched.
  asked = 0;
  auto after_first_block = [&] { return ++asked >= 3; };
  auto found = file_contains(dir_ / "big.bin", p, after_first_block);
  ASSERT_FALSE(found);
  EXPECT_TRUE(found.error().is_cancelled());
  EXPECT_EQ(asked, 3);

  // Already cancelled: the file is not even opened (a missing one gives no not-found).
  auto cancelled = file_contains(dir_ / "missing", p, [] { return true; });
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(cancelled.error().is_cancelled());
}

TEST_F(ContentFileTest, ExpressionOfAnyLengthIsCheckedOnceAndSearchedWhole) {
  const off_t block = static_cast<off_t>(kContentBlockBytes);
  write_sparse(dir_ / "big.bin", 3 * block, block - 2, "start");
  write_sparse(dir_ / "long.bin", 3 * block, 0, "start");
  {
    int fd = ::open((dir_ / "long.bin").c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, "end", 3, 2 * block + 100), 3);
    ::close(fd);
  }
  auto p = pattern("(?s)start.*end", ContentEncoding::Default, false, true);
  int asked = 0;
  auto count = [&] {
    ++asked;
    return false;
  };
  // A match longer than two blocks is found: the expression sees the whole file.
  EXPECT_EQ(file_contains(dir_ / "long.bin", p, count), true);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(file_contains(dir_ / "big.bin", p), false);
}

// Regression: a file shortened by another program while it was mapped and
// searched raised SIGBUS and ended the whole program.
TEST_F(ContentFileTest, FileShortenedDuringTheSearchIsReportedNotFatal) {
  const off_t block = static_cast<off_t>(kContentBlockBytes);
  write_sparse(dir_ / "shrinks.log", 4 * block, 3 * block, "needle");
  auto file = MappedFile::open(dir_ / "shrinks.log");
  ASSERT_TRUE(file) << file.error().message();
  ASSERT_EQ(truncate((dir_ / "shrinks.log").c_str(), 100), 0);
  auto found = search_mapped_file(*file, pattern("needle"));
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().message(), kFileChanged);

  // The next search of an intact file is unaffected.
  EXPECT_EQ(file_contains(dir_ / "notes.txt", pattern("fox")), true);
  // Nor is a SIGBUS guard left armed: a fresh mapping of the short file works.
  EXPECT_EQ(file_contains(dir_ / "shrinks.log", pattern("needle")), false);
}

}  // namespace
}  // namespace nv
