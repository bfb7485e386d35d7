/*
 * Checks the two small files kept beside index.bin: index.key, a bare text key, and index.sources,
 * a binary list of root folders bound to that key and to the length and modification time of
 * index.bin. Each test works in its own temporary folder, writes through the functions under test
 * or puts damaged bytes in place by hand, then reads back. Sources can be written only once
 * index.bin exists, and they stop being readable when its length or time differs from what they
 * recorded; the key file needs no index.bin at all.
 */
#include "core/index/index_side_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/index/index_file.h"
#include "core/index/index_file_bytes.h"
#include "core/index/index_file_fixtures.h"

namespace nv {
namespace {

using testing::IndexTempDir;

// An index.bin with a few bytes; its identity is what index.sources binds to.
std::string make_index(const IndexTempDir& dir, std::string_view bytes = "index bytes") {
  const std::string path = dir / "index.bin";
  testing::write_bytes(path, bytes);
  return path;
}

void set_mtime(const std::string& path, std::int64_t seconds, long nanos = 0) {
  // UTIME_OMIT leaves the access time as it is, so only the modification time changes.
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanos}};
  // A failed ASSERT here returns from this helper only; the calling test runs on with the old
  // time.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(IndexSideFiles, KeyRoundTripAndEmptyKey) {
  IndexTempDir dir;
  const std::string index = dir / "index.bin";
  EXPECT_EQ(read_index_key(index), "") << "missing file";
  ASSERT_TRUE(write_index_key(index, "v2|true|0:|1:5:/home"));
  EXPECT_EQ(read_index_key(index), "v2|true|0:|1:5:/home");
  EXPECT_EQ(testing::read_bytes(dir / "index.key"), "v2|true|0:|1:5:/home") << "no line end added";
  ASSERT_TRUE(write_index_key(index, ""));
  EXPECT_EQ(std::filesystem::file_size(dir / "index.key"), 0u);
  EXPECT_EQ(read_index_key(index), "");
  // The listing shows that no pending file stays behind and that writing a key does not create
  // index.bin.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"index.key"}));
}

TEST(IndexSideFiles, KeyThatIsNotUtf8ReadsAsEmpty) {
  IndexTempDir dir;
  // The byte 0xFF cannot occur in UTF-8, so the whole key is refused, valid start included. The
  // caller gets the same empty string as for a missing file.
  testing::write_bytes(dir / "index.key", "v2|\xFF");
  EXPECT_EQ(read_index_key(dir / "index.bin"), "");
}

TEST(IndexSideFiles, FailedKeyWriteKeepsTheOldKeyAndNoPendingFile) {
  IndexTempDir dir;
  // A folder already sits at the final name, so the new key cannot take its place. The listing
  // below proves that the pending file does not outlive the failure.
  testing::make_blocking_folder(dir / "index.key");
  EXPECT_FALSE(write_index_key(dir / "index.bin", "k"));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"index.key"}));

  // A pending name taken by a folder: the write fails before touching anything.
  IndexTempDir other;
  ASSERT_TRUE(write_index_key(other / "index.bin", "old"));
  testing::make_blocking_folder(other / "index.key.pending");
  EXPECT_FALSE(write_index_key(other / "index.bin", "new"));
  EXPECT_EQ(read_index_key(other / "index.bin"), "old");
}

TEST(IndexSideFiles, PendingLinkIsNotFollowed) {
  IndexTempDir dir;
  testing::write_bytes(dir / "victim", "keep");
  // The link sits at the name the writer uses for its pending file. Were it followed, "key" would
  // land in "victim" instead of beside index.bin.
  std::filesystem::create_symlink(dir / "victim", dir / "index.key.pending");
  ASSERT_TRUE(write_index_key(dir / "index.bin", "key"));
  EXPECT_EQ(testing::read_bytes(dir / "victim"), "keep");
  EXPECT_EQ(read_index_key(dir / "index.bin"), "key");
}

TEST(IndexSideFiles, IdentityIsLengthAndNanoseconds) {
  IndexTempDir dir;
  const std::string index = make_index(dir, "12345");
  set_mtime(index, 1700000000, 123456789);
  auto id = index_file_identity(index);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->length, 5u);
  EXPECT_TRUE(id->mtime_ns == static_cast<unsigned __int128>(1700000000) * 1000000000u + 123456789u);
  // Times are held unsigned, so 100 seconds before 1970 becomes 0 rather than wrapping to a huge
  // value.
  set_mtime(index, -100);
  EXPECT_TRUE(index_file_identity(index)->mtime_ns == 0) << "before the epoch";
  EXPECT_FALSE(index_file_identity(dir / "missing.bin"));
}

TEST(IndexSideFiles, SourcesRoundTrip) {
  IndexTempDir dir;
  const std::string index = make_index(dir);
  const std::vector<std::string> roots = {"/", "/home/u", "sftp://me@host/srv", "/d\xC3\xA9j\xC3\xA0"};
  ASSERT_TRUE(write_sources_file(index, "key-1", roots));
  EXPECT_EQ(read_sources_file(index, "key-1"), roots);
  EXPECT_EQ(read_sources_file(index, "key-2"), std::nullopt) << "another key";
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"index.bin", "index.sources"}));

  ASSERT_TRUE(write_sources_file(index, "", {}));
  EXPECT_EQ(read_sources_file(index, ""), std::vector<std::string>{});
  const std::string bytes = testing::read_bytes(dir / "index.sources");
  // The fixed parts of an empty list: 4 magic bytes, 8 for the index length, 16 for its time, 4
  // for the key length and 4 for the root count, 36 in all. The key length therefore starts at 4 +
  // 8 + 16 = 28.
  EXPECT_EQ(bytes.size(), 4u + 8 + 16 + 4 + 4);
  EXPECT_EQ(get_le<std::uint32_t>(bytes.data() + 28), 0u) << "key length 0";
}

TEST(IndexSideFiles, ANewIndexFileInvalidatesTheSources) {
  IndexTempDir dir;
  const std::string index = make_index(dir);
  ASSERT_TRUE(write_sources_file(index, "k", std::vector<std::string>{"/"}));
  ASSERT_TRUE(read_sources_file(index, "k"));
  set_mtime(index, 1000);
  EXPECT_EQ(read_sources_file(index, "k"), std::nullopt) << "other time";
  ASSERT_TRUE(write_sources_file(index, "k", std::vector<std::string>{"/"}));
  testing::write_bytes(index, "longer index bytes");
  // The time goes back to the recorded 1000, so just the length differs: 18 bytes now against 11
  // when the sources were written.
  set_mtime(index, 1000);
  EXPECT_EQ(read_sources_file(index, "k"), std::nullopt) << "other length";

  // Saving index.bin again, as a save does, without rewriting the sources.
  ASSERT_TRUE(save_index_file(IndexStore(), index, nullptr));
  ASSERT_TRUE(write_sources_file(index, "k", std::vector<std::string>{"/"}));
  set_mtime(index, 2000);
  ASSERT_TRUE(save_index_file(IndexStore(), index, nullptr));
  EXPECT_EQ(read_sources_file(index, "k"), std::nullopt);
}

TEST(IndexSideFiles, SourcesNeedTheIndexFile) {
  IndexTempDir dir;
  auto r = write_sources_file(dir / "index.bin", "k", std::vector<std::string>{"/"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), IoErrorKind::not_found);
  EXPECT_TRUE(dir.names().empty()) << "nothing written";
}

// The bytes of a sources file for the current index.bin, to damage.
std::string sources_bytes(const std::string& index, std::string_view key, const std::vector<std::string>& roots) {
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_TRUE(write_sources_file(index, key, roots));
  return testing::read_bytes(testing::replace_name(index, "index.sources"));
}

TEST(IndexSideFiles, TableOfDamagedSourcesFiles) {
  IndexTempDir dir;
  const std::string index = make_index(dir);
  const std::string good = sources_bytes(index, "k", {"/a", "/b"});
  const std::size_t roots_at = 28 + 4 + 1;  // after the key "k"

  std::string many = good.substr(0, roots_at);
  // Each empty root costs 4 bytes, so this file is about 400 KB, far below the 4 MiB limit. It is
  // the count that gets it refused, and max_roots shows that exactly 100,000 still passes.
  append_le<std::uint32_t>(many, 100001);
  for (int i = 0; i < 100001; ++i) append_le<std::uint32_t>(many, 0);

  std::string max_roots = good.substr(0, roots_at);
  append_le<std::uint32_t>(max_roots, 100000);
  for (int i = 0; i < 100000; ++i) append_le<std::uint32_t>(max_roots, 0);

  std::string bad_text = good;
  // The last byte is the "b" of the root "/b", so all lengths stay right and only the text is
  // invalid.
  bad_text[bad_text.size() - 1] = '\xFF';
  std::string wrong_length = good;
  put_le<std::uint64_t>(wrong_length.data() + 4, 999);
  std::string wrong_time = good;
  // The time starts at byte 12, after 4 magic bytes and 8 length bytes; one flipped bit is enough
  // to break the match.
  wrong_time[12] ^= 1;
  // One byte over the limit: 4 MiB less the valid part, plus 1.
  std::string too_large = good + std::string((4u << 20) - good.size() + 1, '\0');

  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"valid", good, true},
      {"100,000 empty roots", max_roots, true},
      {"more than 100,000 roots", many, false},
      {"wrong magic", "IFS2" + good.substr(4), false},
      {"shorter than 28 bytes", good.substr(0, 27), false},
      {"another length of index.bin", wrong_length, false},
      {"another time of index.bin", wrong_time, false},
      {"root text not UTF-8", bad_text, false},
      {"root cut short", good.substr(0, good.size() - 1), false},
      {"root count missing", good.substr(0, roots_at), false},
      {"extra bytes", good + "x", false},
      {"larger than 4 MiB", too_large, false},
  };
  for (const Case& c : cases) {
    testing::write_bytes(dir / "index.sources", c.bytes);
    EXPECT_EQ(read_sources_file(index, "k").has_value(), c.valid) << c.what;
    // With no wanted roots a readable file can lack nothing, so it counts as unchanged. A file
    // that exists but cannot be read counts as changed, unlike an absent one, which
    // SavedSourcesChanged expects to give false.
    EXPECT_EQ(saved_sources_changed(index, "k", {}), !c.valid) << c.what;
  }
}

TEST(IndexSideFiles, ReadPrefixedString) {
  std::string bytes;
  append_le<std::uint32_t>(bytes, 3);
  bytes += "abcd";
  ByteCursor c{bytes};
  EXPECT_EQ(read_prefixed_string(c), "abc");
  EXPECT_EQ(c.rest, "d");
  // A failed read leaves the cursor where it was, so the single byte "d" is still there
  // afterwards.
  EXPECT_EQ(read_prefixed_string(c), std::nullopt) << "fewer than 4 bytes";
  EXPECT_EQ(c.rest, "d");

  std::string short_text;
  // The length claims 9 bytes but 3 follow.
  append_le<std::uint32_t>(short_text, 9);
  short_text += "abc";
  ByteCursor s{short_text};
  EXPECT_EQ(read_prefixed_string(s), std::nullopt);

  std::string invalid;
  append_le<std::uint32_t>(invalid, 1);
  invalid += "\x80";
  ByteCursor i{invalid};
  EXPECT_EQ(read_prefixed_string(i), std::nullopt);
}

TEST(IndexSideFiles, SavedSourcesChanged) {
  IndexTempDir dir;
  const std::string index = make_index(dir);
  EXPECT_FALSE(saved_sources_changed(index, "k", std::vector<std::string>{"/home/u"})) << "no file";

  ASSERT_TRUE(write_sources_file(index, "k", std::vector<std::string>{"/home/u", "//", " /srv/data/ "}));
  struct Case {
    std::vector<std::string> wanted;
    bool changed;
  };
  // Wanted roots match after blanks around them and trailing slashes are dropped on both sides, so
  // "//" equals "/" and " /srv/data/ " equals "/srv/data". Wanting fewer roots than were saved is
  // no change. The match is exact otherwise: "/home" counts as new although both "/" and "/home/u"
  // are saved, and case matters.
  const Case cases[] = {
      {{}, false},
      {{"/home/u"}, false},
      {{"/home/u/"}, false},
      {{"/"}, false},
      {{"  /home/u\t"}, false},
      {{"/srv/data"}, false},
      {{"/home/u", "/", "/srv/data///"}, false},
      {{"/home"}, true},
      {{"/home/u", "/mnt"}, true},
      {{"/HOME/U"}, true},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& w : c.wanted) joined += "[" + w + "]";
    EXPECT_EQ(saved_sources_changed(index, "k", c.wanted), c.changed) << joined;
  }
  // The root is saved, but under the key "k", so the file does not count for this key.
  EXPECT_TRUE(saved_sources_changed(index, "other key", std::vector<std::string>{"/home/u"}));
}

}  // namespace
}  // namespace nv
