/*
 * Checks the RAR 4 and RAR 5 block walk, from whole archives down to single names and numbers.
 * Most tests join blocks from the rar_bytes.h builders, have list_bytes write them to a temporary
 * file, and compare the listed members or the error. Failure cases keep the header checksum right
 * unless the checksum, or a check expected ahead of it, is what they test, since a wrong one would
 * hide the error looked for. The Unicode-name and vint tests call their decoders directly on byte
 * spans.
 */
#include "core/archive/rar_headers.h"

#include <gtest/gtest.h>

#include "archive_fixtures.h"
#include "core/archive/archive_listing.h"
#include "rar_bytes.h"
#include "scoped_tz.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using testing::kRar4Signature;
using testing::kRar5Signature;
using testing::Rar4File;
using testing::Rar5File;

// DOS 2021-06-15 10:30:20, and its Unix time in UTC.
constexpr std::uint32_t kFtime = (21199u << 16) | 21450u;
// kFtime packs 21199 = 41 * 512 + 6 * 32 + 15 (years since 1980, month, day) above 21450 = 10 *
// 2048 + 30 * 32 + 10 (hour, minute, two-second steps), so only even seconds can be stored.
constexpr std::int64_t kFtimeUnix = 1623753020;

struct Listed {
  std::string path;
  bool folder;
  std::uint64_t size;
  std::int64_t mtime;
};

// The lister takes a path, so the bytes must go to a file. `dir` lives until the result has been
// built, which keeps the file in place during the walk. The limits are the defaults; a test that
// needs others calls list_archive_members itself.
ArchiveResult list_bytes(const std::string& bytes) {
  nv::testing::TempDir dir("nvfind-rar");
  const std::string path = dir / "x.rar";
  nv::testing::write_bytes(path, bytes);
  return list_archive_members(path, ArchiveLimits{});
}

// Joins the components with "/", so a stored "docs\a.txt" compares equal to "docs/a.txt" only if
// the lister has split it at the backslash.
std::string joined(const ArchiveMember& m) {
  std::string s;
  for (const auto& c : m.components) s += (s.empty() ? "" : "/") + c;
  return s;
}

ArchiveError message(const char* text) { return ArchiveError::message(text); }

TEST(Rar4, ListsFilesAndFoldersWithSizesAndTimes) {
  // DOS times carry no zone, so kFtimeUnix is the right answer only while local time is UTC. This
  // must stand before the listing.
  nv::testing::ScopedTz tz("UTC");
  // big.bin stores its size in two halves, 7 in the fixed field and 5 in the high field that
  // `large` adds, so a reader that ignores the high field would report 7.
  const std::string bytes = kRar4Signature + testing::rar4_main() +
                            testing::rar4_file({"docs", 0x00E0, 0, "", kFtime}) +
                            testing::rar4_file({"docs\\a.txt", 0, 1234, "packed-data", kFtime}) +
                            testing::rar4_file({"big.bin", 0, (5ull << 32) + 7, "xy", 0, /*large=*/true}) +
                            testing::rar4_file({"caf\xE9.txt", 0, 1, "z", kFtime}) + testing::rar4_end();
  auto r = list_bytes(bytes);
  ASSERT_TRUE(r) << r.error().describe();
  ASSERT_EQ(r->members.size(), 4u);
  EXPECT_EQ(joined(r->members[0]), "docs");
  EXPECT_TRUE(r->members[0].is_folder) << "HEAD_FLAGS & 0x00E0 == 0x00E0";
  EXPECT_EQ(joined(r->members[1]), "docs/a.txt");
  EXPECT_FALSE(r->members[1].is_folder);
  EXPECT_EQ(r->members[1].size, 1234u);
  EXPECT_EQ(r->members[1].mtime, kFtimeUnix);
  EXPECT_EQ(r->members[2].size, (5ull << 32) + 7) << "high half of the size";
  EXPECT_EQ(r->members[2].mtime, kMissingMemberTime) << "DOS date 0";
  EXPECT_EQ(joined(r->members[3]), "caf\u00E9.txt") << "not UTF-8: ISO-8859-1";
}

TEST(Rar4, Failures) {
  const std::string file = testing::rar4_file({"a.txt", 0, 3, "abc", kFtime});
  std::string bad_crc = file;
  // Flips a bit of the stored checksum itself and leaves the header bytes intact, so no other
  // check can fail first.
  bad_crc[0] ^= 1;
  // A name that runs past HEAD_SIZE - 7: NAME_SIZE raised by hand (the
  // header CRC is made to match).
  Rar4File long_name{"ab", 0, 3, "abc", kFtime};
  std::string past = testing::rar4_file(long_name);
  {
    // The 32 bytes the checksum covers: 7 of base header, 25 of fixed file fields and 2 of name,
    // less the 2 of the checksum.
    std::string covered = past.substr(2, 7 + 25 + 2 - 2);
    // Type, flags and size take 5 bytes, and 19 bytes of fields come before NAME_SIZE. It now
    // claims 9 bytes where the header holds 2.
    covered[5 + 19] = 9;  // NAME_SIZE low byte
    const auto crc = static_cast<std::uint16_t>(testing::crc_of(covered) & 0xFFFF);
    // The packed data "abc" is put back unchanged after the altered header.
    past = testing::le16(crc) + covered + past.substr(2 + covered.size());
  }
  // 7 + 20 = 27 bytes, too short for any file header. The next one has 7 + 26 = 33 bytes, enough
  // for a plain file header but not for the 8 bytes of high sizes that flag 0x0100 announces,
  // hence the different error.
  const std::string short_header = testing::rar4_block(0x74, 0x8000, std::string(20, '\0'));
  const std::string large_short = testing::rar4_block(0x74, 0x8100, std::string(26, '\0'));
  struct Case {
    const char* what;
    std::string bytes;
    ArchiveError want;
  } cases[] = {
      {"encrypted block headers", kRar4Signature + testing::rar4_main(0x0080) + file + testing::rar4_end(),
       ArchiveError::of(ArchiveErrorKind::Unsupported)},
      {"damaged file header", kRar4Signature + testing::rar4_main() + bad_crc + testing::rar4_end(),
       message("header checksum")},
      {"cut before the end block", kRar4Signature + testing::rar4_main() + file, message("truncated")},
      {"name past the header", kRar4Signature + testing::rar4_main() + past + testing::rar4_end(),
       message("bad header")},
      {"file header below 32 bytes", kRar4Signature + testing::rar4_main() + short_header, message("short file header")},
      {"large-file header below 40 bytes", kRar4Signature + testing::rar4_main() + large_short, message("bad header")},
      {"header size below 7", kRar4Signature + std::string("\0\0\x74\0\0\x05\0", 7), message("bad header size")},
      {"no signature", std::string("Rar!\x1A\x08\x00junk", 11), message("not a RAR file")},
  };
  // The ASSERT leaves the test when a listing succeeds, so error() is read only from a failed
  // result.
  for (const auto& c : cases) {
    auto r = list_bytes(c.bytes);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.want) << c.what << ": " << r.error().describe();
  }
  auto tiny = list_bytes("Rar!");
  ASSERT_FALSE(tiny);
  EXPECT_EQ(tiny.error().kind, ArchiveErrorKind::Io) << "shorter than the signature";
}

TEST(Rar4, ContinuedFilesAreSkippedAndOtherBlocksStepped) {
  // The comment block has 5 bytes of data after its header, and its first body field says so. A
  // walk that stepped over the header alone would take "12345" for the next block and never reach
  // b.txt.
  const std::string comment = testing::rar4_block(0x7A, 0x8000, testing::le32(5) + std::string(20, 'c'), "12345");
  const std::string bytes = kRar4Signature + testing::rar4_main() +
                            testing::rar4_file({"from-last-volume.txt", 0x0001, 10, "tail"}) + comment +
                            testing::rar4_file({"b.txt", 0, 1, "b"}) + testing::rar4_end();
  auto r = list_bytes(bytes);
  ASSERT_TRUE(r) << r.error().describe();
  ASSERT_EQ(r->members.size(), 1u);
  EXPECT_EQ(joined(r->members[0]), "b.txt");
}

// Layout of a RAR 4 name field with both forms: the plain name, a zero byte, then the encoded
// name.
std::string unicode_field(const std::string& plain, const std::string& encoded) {
  return plain + std::string(1, '\0') + encoded;
}

// The encoded part starts with a shared high byte, then a flags byte holding four 2-bit
// operations, highest bits first. With 04 50 10 11, 0x50 is 01 01 00 00: two op 1 steps join 0x04
// to 0x10 and 0x11, giving U+0410 and U+0411, and the next op 0 finds no byte and ends the name.
// Op 3 copies the low 7 bits plus 2 characters, so 0x03 copies the 5 of "hello"; bit 0x80 adds a
// correction byte and the high byte.
TEST(RarUnicodeName, EachOperation) {
  // The span only points into the string, so the string must outlive the decoder call; the case
  // table does.
  auto bytes = [](const std::string& s) {
    return std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  struct Case {
    const char* what;
    std::string field;
    std::string want;
  } cases[] = {
      {"op 0: one byte", unicode_field("x", std::string("\x04\x00" "ab", 4)), "ab"},
      {"op 1: byte plus high byte", unicode_field("x", std::string("\x04\x50\x10\x11", 4)), "\u0410\u0411"},
      {"op 2: two bytes, a surrogate pair", unicode_field("x", std::string("\x00\xA0\x3D\xD8\x00\xDE", 6)),
       "\U0001F600"},
      {"op 2: an unpaired surrogate", unicode_field("x", std::string("\x00\x80\x00\xD8", 4)), "\uFFFD"},
      {"op 3: copy from the plain name", unicode_field("hello", std::string("\x00\xC0\x03", 3)), "hello"},
      {"op 3: copy with correction", unicode_field("\x10\x11", std::string("\x04\xC0\x80\x00", 4)),
       "\u0410\u0411"},
      {"op 3: copy stops at the plain name's end", unicode_field("ab", std::string("\x00\xC0\x05", 3)), "ab"},
      {"an operation without its bytes ends it", unicode_field("x", std::string("\x00\x20" "a", 3)), "a"},
      {"encoded part below 2 bytes", unicode_field("x", std::string("\x00", 1)), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_rar_unicode_name(bytes(c.field)), c.want) << c.what;
}

TEST(Rar4, UnicodeNameFlag) {
  // op 1 makes U+0410, op 3 copies ".txt" from the plain name.
  const std::string encoded = unicode_field("?.txt", std::string("\x04\x70\x10\x02", 4));
  // Flag 0x0200 alone does not prove an encoded part, so the three names cover a zero byte in the
  // middle, at the end and absent. In the first, op 3 copies 2 + 2 characters starting at the
  // output position, 1, which skips the "?".
  const std::string bytes = kRar4Signature + testing::rar4_main() +
                            testing::rar4_file({encoded, 0x0200, 1, "a"}) +
                            testing::rar4_file({std::string("plain-utf8-\xC3\xA9\0", 14), 0x0200, 1, "a"}) +
                            testing::rar4_file({"no-zero-\xC3\xA9", 0x0200, 1, "a"}) + testing::rar4_end();
  auto r = list_bytes(bytes);
  ASSERT_TRUE(r) << r.error().describe();
  ASSERT_EQ(r->members.size(), 3u);
  EXPECT_EQ(joined(r->members[0]), "\u0410.txt") << "op 1 then a copy of the plain rest";
  EXPECT_EQ(joined(r->members[1]), "plain-utf8-\u00E9") << "zero byte last: the bytes before it";
  EXPECT_EQ(joined(r->members[2]), "no-zero-\u00E9");
}

TEST(Rar5, ListsFilesFoldersSizesAndTimes) {
  // No time zone is set, as these times count from a fixed point in UTC. The bytes 02 07 00 are an
  // extra record of size 2 and type 7, which must be stepped over by its size. The FILETIME is the
  // 1970 epoch plus 12340000000 steps of 100 ns, so 1234 seconds.
  const std::string bytes =
      kRar5Signature + testing::rar5_main() + testing::rar5_file({"dir", 0x0001, 0, 0, {}, {}}) +
      testing::rar5_file({"dir/a.txt", 0x0002 | 0x0004, 77, 1600000000, {}, "data"}) +
      testing::rar5_file({"unix-extra.txt", 0, 5, 0, testing::rar5_time_record_unix(1500000000), "d"}) +
      testing::rar5_file({"filetime-extra.txt", 0, 5, 0,
                          std::string("\x02\x07\x00", 3) + testing::rar5_time_record_filetime(116444736000000000ull +
                                                                                              12340000000ull),
                          {}}) +
      testing::rar5_file({"no-time.txt", 0, 5, 0, {}, {}}) + testing::rar5_file({"unknown-size", 0x0008, 999, 0, {}, {}}) +
      testing::rar5_file({"continued", 0, 5, 0, {}, {}, /*block_flags=*/0x0008}) +
      testing::rar5_block(3, 0, testing::vint(0) + testing::vint(0) + testing::vint(0) + testing::vint(0) +
                                    testing::vint(0) + testing::vint(2) + "CMT", {}, "service data") +
      testing::rar5_end();
  auto r = list_bytes(bytes);
  ASSERT_TRUE(r) << r.error().describe();
  // Seven file blocks go in and six come out: block flag 0x0008 marks "continued" as carried over
  // from an earlier volume. The service block is no member either, and its data must be stepped
  // over.
  ASSERT_EQ(r->members.size(), 6u);
  EXPECT_TRUE(r->members[0].is_folder);
  EXPECT_EQ(joined(r->members[1]), "dir/a.txt");
  EXPECT_EQ(r->members[1].size, 77u);
  EXPECT_EQ(r->members[1].mtime, 1600000000);
  EXPECT_EQ(r->members[2].mtime, 1500000000) << "time from the file-time record";
  EXPECT_EQ(r->members[3].mtime, 1234) << "FILETIME record after a record of another type";
  EXPECT_EQ(r->members[4].mtime, kMissingMemberTime);
  EXPECT_EQ(r->members[5].size, 0u) << "size not stored";
}

TEST(Rar5, Failures) {
  std::string damaged = testing::rar5_file({"a", 0, 1, 0, {}, {}});
  damaged[0] ^= 1;
  // The size cases carry a zero checksum because the size must be refused before a checksum over
  // it can be worked out. 80 80 80 01 is 2097152, the smallest number that needs four bytes; three
  // bytes reach 2097151.
  struct Case {
    const char* what;
    std::string bytes;
    ArchiveError want;
  } cases[] = {
      {"archive encryption header", kRar5Signature + testing::rar5_block(4, 0, testing::vint(0)) + testing::rar5_end(),
       ArchiveError::of(ArchiveErrorKind::Unsupported)},
      {"header checksum", kRar5Signature + testing::rar5_main() + damaged + testing::rar5_end(),
       message("header checksum")},
      {"cut before the end block", kRar5Signature + testing::rar5_main(), message("truncated")},
      {"header size 0", kRar5Signature + testing::le32(0) + std::string(1, '\0'), message("bad header size")},
      {"header size of 4 bytes", kRar5Signature + testing::le32(0) + std::string("\x80\x80\x80\x01", 4),
       message("bad header size")},
      {"header size past 2 MiB", kRar5Signature + testing::le32(0) + testing::vint(2097153), message("bad header size")},
      {"field past the header", kRar5Signature + testing::rar5_block(2, 0, testing::vint(0) + testing::vint(5)),
       message("bad header")},
      {"number of 11 bytes", kRar5Signature + testing::rar5_block(2, 0, std::string(10, '\xFF') + "\x01"),
       message("bad number")},
  };
  for (const auto& c : cases) {
    auto r = list_bytes(c.bytes);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.want) << c.what << ": " << r.error().describe();
  }
  // A data size above the largest signed 64-bit value.
  std::string header = testing::vint(3) + testing::vint(0x0002) + testing::vint(0x8000000000000000ull);
  const std::string size = testing::vint(header.size());
  // Built by hand because rar5_block writes the length of the data it is given and so cannot claim
  // 2^63 bytes. The checksum covers the size field and the header, so the walk gets as far as the
  // data size.
  auto r = list_bytes(kRar5Signature + testing::le32(testing::crc_of(size + header)) + size + header);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), message("bad data size"));
}

// A vint holds 7 bits a byte, lowest first, with 0x80 meaning that more follow: FF FF 03 is 127 +
// 127 * 128 + 3 * 16384 = 65535. `pos` must end just past the bytes used, since the next field is
// read from there.
TEST(Rar5, ReadVint) {
  struct Case {
    std::string bytes;
    std::uint64_t want;
    std::size_t used;
  } cases[] = {
      {std::string("\x00", 1), 0, 1},
      {"\x7F", 127, 1},
      {"\x80\x01", 128, 2},
      {"\xFF\xFF\x03", 0xFFFF, 3},
      {std::string(9, '\xFF') + "\x01", 0xFFFFFFFFFFFFFFFFull, 10},
      {std::string(9, '\x80') + "\x7F", 0x8000000000000000ull, 10},  // only the tenth byte's low bit counts
  };
  for (const auto& c : cases) {
    std::size_t pos = 0;
    auto v = read_rar_vint({reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()}, pos);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, c.want);
    EXPECT_EQ(pos, c.used);
  }
  // Both bytes promise another one, so the span runs out in the middle of the number.
  std::size_t pos = 0;
  const std::string open_end = "\x80\x80";
  EXPECT_EQ(read_rar_vint({reinterpret_cast<const unsigned char*>(open_end.data()), 2}, pos).error(),
            std::string("bad header"));
  pos = 0;
  // Here the span also ends with a byte still promised, but ten bytes is the longest a 64-bit
  // number may take, so the length error wins over "bad header".
  const std::string too_long(10, '\x80');
  EXPECT_EQ(read_rar_vint({reinterpret_cast<const unsigned char*>(too_long.data()), 10}, pos).error(),
            std::string("bad number"));
}

TEST(Rar, SinkStopEndsTheWalkWithSuccess) {
  std::string bytes = kRar5Signature + testing::rar5_main();
  for (int i = 0; i < 5; ++i) bytes += testing::rar5_file({"f" + std::to_string(i), 0, 1, 0, {}, {}});
  // No end block: the walk must stop before it would read past the members.
  nv::testing::TempDir dir("nvfind-rar");
  nv::testing::write_bytes(dir / "x.rar", bytes);
  ArchiveLimits limits;
  // Five members are stored, so the limit is met with two left. Were the walk to go on, the absent
  // end block would turn the result into the "truncated" error; r->truncated instead marks a
  // successful but shortened list.
  limits.max_members = 3;
  auto r = list_archive_members(dir / "x.rar", limits);
  ASSERT_TRUE(r) << r.error().describe();
  EXPECT_EQ(r->members.size(), 3u);
  EXPECT_TRUE(r->truncated);
}

}  // namespace
}  // namespace nv
