/*
 * Writes zip, tar, tar.gz, 7z and gz files into a temporary folder, lists them with
 * list_archive_members and compares the names, sizes and times, or the error. The helpers at the
 * top turn a listing into plain path strings, so that an expected listing can be written as a list
 * of text. Damage is made by editing the bytes of a good file, and size limits are reached with
 * sparse files. Time limits are tested with a clock passed in as an argument, which moves on at
 * each reading, so those tests never wait.
 */
#include "core/archive/archive_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "archive_fixtures.h"
#include "scoped_tz.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using nv::testing::FixtureEntry;
using nv::testing::TempDir;
using nv::testing::WriteAs;

// Puts the parts back together with "/" between them. The separator depends on the text so far
// being empty, so the first part gets none.
std::string joined(const ArchiveMember& m) {
  std::string s;
  for (const auto& c : m.components) s += (s.empty() ? "" : "/") + c;
  return s;
}

// Keeps the order of the listing, so comparing the result also checks the order of members.
// Folders get a trailing "/", which tells a folder docs from a file docs.
std::vector<std::string> paths_of(const ArchiveListing& l) {
  std::vector<std::string> out;
  for (const auto& m : l.members) out.push_back(joined(m) + (m.is_folder ? "/" : ""));
  return out;
}

// Looks up the joined path, without the "/" that paths_of adds to folders. The pointer leads into
// the listing and holds only as long as that does; it is null when no member has the path.
const ArchiveMember* member(const ArchiveListing& l, const std::string& path) {
  for (const auto& m : l.members)
    if (joined(m) == path) return &m;
  return nullptr;
}

// Growing a file this way adds a hole that reads as zeros, so sizes of gigabytes need next to no
// disk space. It returns void because ASSERT_EQ can only be used in such a function.
void resize_file(const std::string& path, std::uint64_t size) {
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

// The time zone is fixed because zip times are local times without a zone, and the expected
// seconds hold for UTC only. The third name shows that ".." parts are dropped and not resolved:
// a/../../b.txt becomes a/b.txt, not b.txt.
TEST(ListArchiveMembers, ZipFoldersSizesTimesAndNames) {
  nv::testing::ScopedTz tz("UTC");
  TempDir dir("nvfind-zip");
  const std::string zip = dir / "x.zip";
  nv::testing::write_zip(dir.path(), zip,
                         {{"docs/", ""},
                          {"docs/a.txt", "hello"},
                          {"a/../../b.txt", "bb"},
                          {"na\u00EFve/\u00E9.txt", "x"},
                          {"win\\style.txt", "w", 1980, 1, 1, 0, 0, 0},
                          {"caf?.txt", "c"}});
  // The last name stored as code page 437 (0x82 is é there), unmarked.
  std::string bytes = nv::testing::read_bytes(zip);
  // The name stands in both the local header and the central directory, so the loop changes every
  // copy and ends when none is left. One byte replaces one byte, which keeps all lengths and
  // offsets valid. Starting from an ASCII name matters: Python sets the UTF-8 flag for other
  // names, and then the byte would not be read as code page 437.
  for (std::size_t at; (at = bytes.find("caf?.txt")) != std::string::npos;) bytes[at + 3] = '\x82';
  nv::testing::write_bytes(zip, bytes);

  auto r = list_archive_members(zip, ArchiveLimits{});
  ASSERT_TRUE(r) << r.error().describe();
  EXPECT_EQ(paths_of(*r), (std::vector<std::string>{"docs/", "docs/a.txt", "a/b.txt", "na\u00EFve/\u00E9.txt",
                                                     "win/style.txt", "caf\u00E9.txt"}));
  EXPECT_EQ(r->members[0].size, 0u);
  EXPECT_EQ(r->members[1].size, 5u);
  EXPECT_EQ(r->members[1].mtime, 1623753020) << "2021-06-15 10:30:20 as local (UTC) time";
  EXPECT_EQ(r->members[4].mtime, 315532800) << "1980-01-01";
  EXPECT_FALSE(r->truncated);
}

TEST(ListArchiveMembers, ZipEncryptedEntriesAndBytesBeforeTheZip) {
  TempDir dir("nvfind-zip");
  const std::string zip = dir / "secret.zip";
  nv::testing::write_zip(dir.path(), zip, {{"a.txt", "aaa"}, {"b.txt", "bbb"}});
  nv::testing::mark_zip_encrypted(zip);
  auto r = list_archive_members(zip, ArchiveLimits{});
  ASSERT_TRUE(r) << r.error().describe();
  EXPECT_EQ(r->members.size(), 2u) << "encrypted entries are listed like the others";

  // A self-extracting file: a program in front of the zip shifts every offset.
  const std::string sfx = dir / "sfx.zip";
  // The offsets stored in the zip still count from its old start, so they are now 1000 too small.
  // The listing has to find that shift itself to reach the entries.
  nv::testing::write_bytes(sfx, std::string(1000, 'P') + nv::testing::read_bytes(zip));
  auto s = list_archive_members(sfx, ArchiveLimits{});
  ASSERT_TRUE(s) << s.error().describe();
  EXPECT_EQ(paths_of(*s), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST(ListArchiveMembers, DamagedAndMissingFiles) {
  TempDir dir("nvfind-zip");
  nv::testing::write_bytes(dir / "text.zip", "this is no zip at all, just text that is long enough");
  ASSERT_EQ(::mkfifo((dir / "fifo.tar.gz").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir / "folder.zip").c_str(), 0700), 0);
  nv::testing::write_zip(dir.path(), dir / "cut.zip", {{"a.txt", "aaa"}, {"b.txt", "bbb"}});
  {
    // The end record survives; the directory it points at is cut short.
    std::string b = nv::testing::read_bytes(dir / "cut.zip");
    const std::size_t cd = b.find("PK\x01\x02");
    // The first ten bytes of the entry stay, signature included, and 30 of the bytes after them
    // go. The end record still gives the old directory size, so the file is recognised as a zip
    // but its directory can't be read to the end, which sets this case apart from text.zip.
    b.erase(cd + 10, 30);
    nv::testing::write_bytes(dir / "cut.zip", b);
  }
  struct Case {
    std::string name;
    ArchiveErrorKind want;
    std::string text;
  } cases[] = {
      {"text.zip", ArchiveErrorKind::Message, "not a zip file"},
      {"cut.zip", ArchiveErrorKind::Message, "bad central directory"},
      {"missing.zip", ArchiveErrorKind::Io, ""},
      {"fifo.tar.gz", ArchiveErrorKind::Message, kNotRegularFile},  // never waits for a writer
      {"folder.zip", ArchiveErrorKind::Message, kNotRegularFile},
      {"notes.txt", ArchiveErrorKind::NotArchive, ""},  // not even opened: it does not exist
  };
  for (const auto& c : cases) {
    auto r = list_archive_members(dir / c.name, ArchiveLimits{});
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, c.want) << c.name << ": " << r.error().describe();
    // An empty text in the table means that only the kind of error is compared.
    if (!c.text.empty()) {
      EXPECT_EQ(r.error().text, c.text) << c.name;
    }
  }
}

TEST(ListArchiveMembers, TarTypesNamesAndTimes) {
  TempDir dir("nvfind-tar");
  const std::string long_name = std::string(150, 'n') + "/file.txt";
  std::vector<FixtureEntry> entries = {
      {"top", "", true},
      {"top/a.txt", "hello"},
      {long_name, "long"},
      {"top/link", "", false, 1700000000, AE_IFLNK, "a.txt"},
      {"top/fifo", "", false, 1700000000, AE_IFIFO},
      {"top/notime.txt", "x", false, std::nullopt},
  };
  nv::testing::write_with_library(dir / "x.tar", WriteAs::Tar, entries);
  // The lone byte E9 would begin a three-byte UTF-8 sequence, but a dot follows, so that one byte
  // becomes U+FFFD and the rest of the name stays.
  nv::testing::write_with_library(dir / "raw.tar", WriteAs::GnuTar, {{"caf\xE9.txt", "c"}});

  auto r = list_archive_members(dir / "x.tar", ArchiveLimits{});
  ASSERT_TRUE(r) << r.error().describe();
  EXPECT_EQ(paths_of(*r), (std::vector<std::string>{"top/", "top/a.txt", long_name, "top/link", "top/notime.txt"}))
      << "the FIFO is left out";
  EXPECT_EQ(member(*r, "top/a.txt")->size, 5u);
  EXPECT_EQ(member(*r, "top/a.txt")->mtime, 1700000000);

  auto raw = list_archive_members(dir / "raw.tar", ArchiveLimits{});
  ASSERT_TRUE(raw) << raw.error().describe();
  EXPECT_EQ(paths_of(*raw), std::vector<std::string>{"caf\uFFFD.txt"}) << "invalid UTF-8 replaced";
}

TEST(ListArchiveMembers, TruncatedTarAndTarOfAnySize) {
  TempDir dir("nvfind-tar");
  nv::testing::write_with_library(dir / "x.tar", WriteAs::Tar,
                                  {{"a.txt", std::string(3000, 'a')}, {"b.txt", std::string(5000, 'b')}});
  const std::string whole = nv::testing::read_bytes(dir / "x.tar");
  // The first run of 100 "b" is the start of the second member's data, so 1000 of its 5000 bytes
  // remain. Both headers are whole; the listing must notice that the data of the last member is
  // missing and report an error, not two members.
  nv::testing::write_bytes(dir / "cut.tar", whole.substr(0, whole.find(std::string(100, 'b')) + 1000));
  auto cut = list_archive_members(dir / "cut.tar", ArchiveLimits{});
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error(), ArchiveError::message("truncated"));

  // The tar.gz size limit does not apply to a plain tar: 2 GiB of zeros after
  // the archive (sparse) change nothing.
  resize_file(dir / "x.tar", 2ull << 30);
  auto big = list_archive_members(dir / "x.tar", ArchiveLimits{});
  ASSERT_TRUE(big) << big.error().describe();
  EXPECT_EQ(big->members.size(), 2u);
}

TEST(ListArchiveMembers, TarGzSizeLimitAtItsBoundary) {
  TempDir dir("nvfind-tgz");
  const std::string path = dir / "x.tar.gz";
  nv::testing::write_with_library(path, WriteAs::TarGz, {{"d", "", true}, {"d/a.txt", "aaa"}});
  const ArchiveLimits limits;
  // A file of exactly the limit is still listed, and one byte more is refused below. The padding
  // also shows that zeros after the gzip data do no harm.
  resize_file(path, limits.max_tar_gz_bytes);  // zeros after the gzip data, sparse
  auto at_limit = list_archive_members(path, limits);
  ASSERT_TRUE(at_limit) << at_limit.error().describe();
  EXPECT_EQ(paths_of(*at_limit), (std::vector<std::string>{"d/", "d/a.txt"}));

  resize_file(path, limits.max_tar_gz_bytes + 1);
  auto over = list_archive_members(path, limits);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, ArchiveErrorKind::TooLarge);
}

TEST(ListArchiveMembers, TarGzAcrossConcatenatedGzipMembers) {
  TempDir dir("nvfind-tgz");
  nv::testing::write_with_library(dir / "x.tar", WriteAs::Tar,
                                  {{"one.txt", std::string(4000, '1')}, {"two.txt", std::string(4000, '2')}});
  // The tar cut in two and each half compressed on its own, as parallel
  // compressors write it.
  const char* code = R"PY(
import gzip, sys
data = open(sys.argv[1], "rb").read()
half = len(data) // 2
with open(sys.argv[2], "wb") as out:
    out.write(gzip.compress(data[:half]))
    out.write(gzip.compress(data[half:]))
)PY";
  // A reader that stopped at the end of the first gzip member would have only half of the tar, so
  // finding both names proves that it goes on into the second.
  ASSERT_TRUE(nv::testing::run_python(dir.path(), code, {dir / "x.tar", dir / "x.tgz"}));
  auto r = list_archive_members(dir / "x.tgz", ArchiveLimits{});
  ASSERT_TRUE(r) << r.error().describe();
  EXPECT_EQ(paths_of(*r), (std::vector<std::string>{"one.txt", "two.txt"}));
}

TEST(ListArchiveMembers, MemberLimitTruncatesAndSucceeds) {
  TempDir dir("nvfind-many");
  const ArchiveLimits limits;
  // One member more than allowed is the smallest file that must be cut off. The names count from
  // m0, so the last one kept is numbered max_members - 1.
  nv::testing::write_empty_zip(dir / "many.zip", limits.max_members + 1);
  auto r = list_archive_members(dir / "many.zip", limits);
  ASSERT_TRUE(r) << r.error().describe();
  EXPECT_EQ(r->members.size(), limits.max_members);
  EXPECT_TRUE(r->truncated);
  EXPECT_EQ(joined(r->members.back()), "m" + std::to_string(limits.max_members - 1));
}

TEST(ListArchiveMembers, DeadlineThroughAnInjectedClock) {
  TempDir dir("nvfind-slow");
  nv::testing::write_with_library(dir / "x.tar", WriteAs::Tar, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  auto now = Deadline::Clock::time_point{};
  // Every reading of the clock is 4 s later: the budget of 10 s runs out
  // before the third entry.
  auto clock = [&] { return now += std::chrono::seconds(4); };
  auto r = list_archive_members(dir / "x.tar", ArchiveLimits{}, clock);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ArchiveErrorKind::TimedOut);
}

TEST(ListArchiveMembers, TarGzBudgetHoldsWhileSkippingAHugeMemberOfZeros) {
  // 256 MiB of zeros pack into about 256 KB; skipping them means decoding
  // them. The clock runs 10 ms per reading, so the 10 s budget ends after
  // about 64 MiB decoded: the file is given up, never listed as a success.
  TempDir dir("nvfind-tgz-zeros");
  const std::string path = dir / "zeros.tar.gz";
  ASSERT_TRUE(nv::testing::write_tar_gz_of_zeros(dir.path(), path, 256ull << 20));
  // The first run uses the real clock and must succeed, which shows that the file is sound and
  // that the failure below comes from the clock alone.
  auto whole = list_archive_members(path, ArchiveLimits{});
  ASSERT_TRUE(whole) << whole.error().describe();
  EXPECT_EQ(paths_of(*whole), (std::vector<std::string>{"zeros.bin", "after.txt"}));
  EXPECT_EQ(member(*whole, "zeros.bin")->size, 256ull << 20);

  auto now = Deadline::Clock::time_point{};
  int readings = 0;
  auto clock = [&] {
    ++readings;
    return now += std::chrono::milliseconds(10);
  };
  auto r = list_archive_members(path, ArchiveLimits{}, clock);
  ASSERT_FALSE(r) << "listed as a success after " << readings << " clock readings";
  EXPECT_EQ(r.error().kind, ArchiveErrorKind::TimedOut);
  // At 10 ms a reading, 10 s are used up after about 1000 readings; the other 100 are slack. A
  // much higher count would mean that decoding went on past the deadline.
  EXPECT_LE(readings, 1100) << "given up soon after the budget ran out";
}

TEST(ListArchiveMembers, SevenZip) {
  TempDir dir("nvfind-7z");
  nv::testing::write_with_library(dir / "x.7z", WriteAs::SevenZip,
                                  {{"d", "", true}, {"d/a.txt", "hello"}, {"d/empty.txt", ""}});
  auto r = list_archive_members(dir / "x.7z", ArchiveLimits{});
  ASSERT_TRUE(r) << r.error().describe();
  std::vector<std::string> paths = paths_of(*r);
  // Sorting takes the order of members out of the comparison, so this test does not depend on
  // where the 7z writer puts folders and empty files.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"d/", "d/a.txt", "d/empty.txt"}));
  EXPECT_EQ(member(*r, "d/a.txt")->size, 5u);
  EXPECT_EQ(member(*r, "d/a.txt")->mtime, 1700000000);

  // Encrypted contents with readable headers list; encrypted headers do not.
  nv::testing::write_bytes(dir / "a.txt", "secret");
  // The commands run inside the folder so that the stored name is a.txt without a path. With
  // -mhe=on the names are encrypted too, leaving nothing to list without the password.
  ASSERT_TRUE(nv::testing::run_quiet("cd '" + dir.path() + "' && 7z a -pxx data.7z a.txt"));
  ASSERT_TRUE(nv::testing::run_quiet("cd '" + dir.path() + "' && 7z a -pxx -mhe=on headers.7z a.txt"));
  auto data = list_archive_members(dir / "data.7z", ArchiveLimits{});
  ASSERT_TRUE(data) << data.error().describe();
  EXPECT_EQ(paths_of(*data), std::vector<std::string>{"a.txt"});
  auto headers = list_archive_members(dir / "headers.7z", ArchiveLimits{});
  ASSERT_FALSE(headers);
  EXPECT_EQ(headers.error().kind, ArchiveErrorKind::Unsupported);
}

// A gzip file byte by byte: header with the chosen fields, some deflate
// bytes (never decoded by the listing), CRC and ISIZE.
std::string gzip_bytes(std::uint32_t mtime, std::optional<std::string> fname, std::uint32_t isize,
                       std::string extra = {}) {
  // The flags announce which optional fields follow: 0x04 the extra field, 0x08 the stored name.
  // They must agree with what is appended below, and the extra field must come before the name, or
  // a reader takes one for the other.
  unsigned char flags = 0;
  if (!extra.empty()) flags |= 0x04;
  if (fname) flags |= 0x08;
  std::string b = {'\x1F', '\x8B', '\x08', static_cast<char>(flags)};
  // Numbers are stored lowest byte first: 1600000000 is 5F5E1000 in hex and is written as 00 10 5E
  // 5F.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(mtime >> (8 * i)));
  // The length is given because the text starts with a zero byte, at which a plain literal would
  // end.
  b += std::string("\x00\x03", 2);  // XFL, OS
  if (!extra.empty()) {
    b.push_back(static_cast<char>(extra.size() & 0xFF));
    b.push_back(static_cast<char>(extra.size() >> 8));
    b += extra;
  }
  if (fname) b += *fname + std::string(1, '\0');
  b += std::string("\x03\x00", 2);  // an empty deflate block
  b += std::string(4, '\0');
  // The size is whatever the caller asks for, though the block unpacks to nothing. A listing that
  // shows it has therefore taken it from these last four bytes.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(isize >> (8 * i)));
  return b;
}

// The stored name wins over the file name, reduced to its last part. Without one, or when it names
// nothing as "../" does, the file name without .gz is used. A time of 0 means none was stored. The
// name of 4096 bytes is the longest accepted; GzFailures tries 4097.
TEST(ListArchiveMembers, GzNamesSizesAndTimes) {
  TempDir dir("nvfind-gz");
  struct Case {
    std::string file;
    std::string bytes;
    std::vector<std::string> want;
    std::int64_t mtime;
  } cases[] = {
      {"Report.GZ", gzip_bytes(1600000000, std::nullopt, 1234), {"Report"}, 1600000000},
      {"x.gz", gzip_bytes(0, "dir/notes.txt", 7), {"notes.txt"}, kMissingMemberTime},
      {"y.gz", gzip_bytes(5, "caf\xE9", 7, "extra-field"), {"caf\u00E9"}, 5},
      {"z.gz", gzip_bytes(5, "../", 7), {"z"}, 5},
      {"long.gz", gzip_bytes(5, std::string(4096, 'n'), 7), {std::string(4096, 'n')}, 5},
  };
  for (const auto& c : cases) {
    nv::testing::write_bytes(dir / c.file, c.bytes);
    auto r = list_archive_members(dir / c.file, ArchiveLimits{});
    ASSERT_TRUE(r) << c.file << ": " << r.error().describe();
    ASSERT_EQ(r->members.size(), 1u) << c.file;
    EXPECT_EQ(r->members[0].components, c.want) << c.file;
    EXPECT_EQ(r->members[0].mtime, c.mtime) << c.file;
  }
  // 4000000000 is above 2147483647, so a size read as a signed 32-bit number would come out
  // negative.
  nv::testing::write_bytes(dir / "a.gz", gzip_bytes(1, std::nullopt, 4000000000u));
  EXPECT_EQ(list_archive_members(dir / "a.gz", ArchiveLimits{})->members[0].size, 4000000000u);
}

TEST(ListArchiveMembers, GzFailures) {
  TempDir dir("nvfind-gz");
  // The fixed header takes 10 bytes and the trailer 8, so 17 bytes are one too few for both.
  const std::string header_only = gzip_bytes(1, std::nullopt, 1).substr(0, 17);
  struct Case {
    std::string bytes;
    ArchiveError want;
  } cases[] = {
      {gzip_bytes(5, std::string(4097, 'n'), 7), ArchiveError::message("name too long")},
      {"PK\x03\x04 this is a zip", ArchiveError::message("not gzip")},
      {header_only, ArchiveError::message("truncated")},
  };
  for (const auto& c : cases) {
    nv::testing::write_bytes(dir / "x.gz", c.bytes);
    auto r = list_archive_members(dir / "x.gz", ArchiveLimits{});
    ASSERT_FALSE(r) << c.want.text;
    EXPECT_EQ(r.error(), c.want);
  }
  nv::testing::write_bytes(dir / "x.gz", "\x1F\x8B");
  auto r = list_archive_members(dir / "x.gz", ArchiveLimits{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ArchiveErrorKind::Io) << "shorter than the header";
}

}  // namespace
}  // namespace nv
