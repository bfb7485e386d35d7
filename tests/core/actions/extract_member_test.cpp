/*
 * These tests check pulling one member out of an archive into a private folder. Most build an
 * archive in a fresh temporary folder, ask `extract_member_into` for a member given as its path
 * components, then check either the extracted bytes and file name or the kind of error. Failed
 * extractions are also judged by what they leave on disk. Two tests call `copy_archive_member` on
 * open descriptors instead, so that they can choose the output and see what was written to it. The
 * last test checks the label shown for a path inside an archive.
 */
#include "core/actions/extract_member.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/archive/archive_fixtures.h"
#include "core/archive/rar_bytes.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using nv::testing::TempDir;
using nv::testing::WriteAs;
using Names = std::vector<std::string>;

// Uses lstat, so a dangling link counts as existing. Whatever makes lstat fail reads as "not
// there".
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Subfolders of the private folder (empty when it does not exist).
std::vector<std::string> subfolders(const std::string& base) {
  // directory_iterator throws when its folder is missing, and a failed extraction may never have
  // created the private folder.
  if (!exists(base)) return {};
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(base)) out.push_back(e.path().string());
  return out;
}

struct Fixture {
  TempDir dir{"nvfind-extract"};
  // Only a path: nothing here creates the folder, so the extraction has to. It is built from
  // `dir`, which must therefore stay declared above it.
  std::string base = dir / "private";
  std::string at(const char* name) const { return dir / name; }
};

// The compression methods differ but the result must not: the same 100,000 bytes, under the
// member's own name.
TEST(ExtractMember, ZipStoredDeflatedAndOtherMethods) {
  Fixture f;
  const std::string text(100000, 'q');
  nv::testing::write_zip(f.dir.path(), f.at("d.zip"), {{"docs/", ""}, {"docs/a.txt", text}}, "deflated");
  nv::testing::write_zip(f.dir.path(), f.at("s.zip"), {{"docs/a.txt", text}}, "stored");
  nv::testing::write_zip(f.dir.path(), f.at("b.zip"), {{"docs/a.txt", text}}, "bzip2");
  nv::testing::write_zip(f.dir.path(), f.at("l.zip"), {{"docs/a.txt", text}}, "lzma");
  for (const char* name : {"d.zip", "s.zip", "b.zip", "l.zip"}) {
    // The member "docs/a.txt" is asked for by its components, split at the slashes. Only d.zip
    // also has an entry for the folder itself, so the other three show that it is not needed.
    auto r = extract_member_into(f.base, f.at(name), Names{"docs", "a.txt"});
    ASSERT_TRUE(r) << name << ": " << r.error().text;
    EXPECT_EQ(nv::testing::read_bytes(*r), text) << name;
    EXPECT_EQ(r->substr(r->find_last_of('/') + 1), "a.txt");
  }
  // One subfolder for each of the four successful extractions, all under the same private folder.
  EXPECT_EQ(subfolders(f.base).size(), 4u);
}

// Both files are read only after the second extraction, which shows that it did not replace or
// remove the first one's result.
TEST(ExtractMember, TwoExtractionsGiveTwoSubfolders) {
  Fixture f;
  nv::testing::write_zip(f.dir.path(), f.at("x.zip"), {{"a.txt", "A"}});
  auto one = extract_member_into(f.base, f.at("x.zip"), Names{"a.txt"});
  auto two = extract_member_into(f.base, f.at("x.zip"), Names{"a.txt"});
  ASSERT_TRUE(one && two);
  EXPECT_NE(*one, *two);
  EXPECT_EQ(nv::testing::read_bytes(*one), "A");
  EXPECT_EQ(nv::testing::read_bytes(*two), "A");
}

TEST(ExtractMember, NotFoundEncryptedAndRarLeaveNothingBehind) {
  Fixture f;
  nv::testing::write_zip(f.dir.path(), f.at("x.zip"), {{"docs/", ""}, {"docs/a.txt", "A"}});
  nv::testing::write_zip(f.dir.path(), f.at("secret.zip"), {{"a.txt", "A"}});
  nv::testing::mark_zip_encrypted(f.at("secret.zip"));
  // No entry for a.txt is added to this archive, yet the expected error below is RarNotSupported
  // and not NotFound: a RAR is refused for what it is, whatever member is asked for.
  nv::testing::write_bytes(f.at("x.rar"), nv::testing::kRar5Signature + nv::testing::rar5_end());
  nv::testing::write_bytes(f.at("plain.txt"), "not compressed");
  // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test. The
  // extraction has to come back with an error instead.
  ASSERT_EQ(::mkfifo(f.at("fifo.zip").c_str(), 0600), 0);
  struct Case {
    const char* archive;
    Names components;
    ExtractErrorKind want;
  } cases[] = {
      {"x.zip", {"docs"}, ExtractErrorKind::NotFound},  // a folder member: nothing empty is extracted
      {"x.zip", {"docs", "b.txt"}, ExtractErrorKind::NotFound},
      {"x.zip", {}, ExtractErrorKind::NotFound},
      {"plain.txt", {"a"}, ExtractErrorKind::NotFound},
      {"secret.zip", {"a.txt"}, ExtractErrorKind::Encrypted},
      {"missing.zip", {"a.txt"}, ExtractErrorKind::Message},
      {"fifo.zip", {"a.txt"}, ExtractErrorKind::Message},
  };
  // All the cases share one private folder, so a leftover shows up at the case that made it. The
  // folder itself may remain; only its subfolders must be gone.
  for (const auto& c : cases) {
    auto r = extract_member_into(f.base, f.at(c.archive), c.components);
    ASSERT_FALSE(r) << c.archive;
    EXPECT_EQ(r.error().kind, c.want) << c.archive << ": " << r.error().text;
    EXPECT_TRUE(subfolders(f.base).empty()) << c.archive << ": the subfolder is removed";
  }
  // A RAR member creates nothing at all, not even the private folder.
  TempDir other("nvfind-extract");
  // A new path is needed here, because the cases above may already have created `f.base`.
  const std::string untouched = other / "private";
  auto rar = extract_member_into(untouched, f.at("x.rar"), Names{"a.txt"});
  ASSERT_FALSE(rar);
  EXPECT_EQ(rar.error().kind, ExtractErrorKind::RarNotSupported);
  EXPECT_FALSE(exists(untouched));
}

TEST(ExtractMember, SevenZipAndTar) {
  Fixture f;
  // The third field marks the entry for the folder itself. That entry is what the loop asks for
  // with {"d"}, and it must give NotFound just as a zip's folder does.
  const std::vector<nv::testing::FixtureEntry> entries = {
      {"d", "", true}, {"d/a.txt", "alpha"}, {"d/b.txt", std::string(70000, 'b')}};
  nv::testing::write_with_library(f.at("x.7z"), WriteAs::SevenZip, entries);
  nv::testing::write_with_library(f.at("x.tar"), WriteAs::Tar, entries);
  nv::testing::write_with_library(f.at("x.tar.gz"), WriteAs::TarGz, entries);
  for (const char* name : {"x.7z", "x.tar", "x.tar.gz"}) {
    auto b = extract_member_into(f.base, f.at(name), Names{"d", "b.txt"});
    ASSERT_TRUE(b) << name << ": " << b.error().text;
    EXPECT_EQ(nv::testing::read_bytes(*b), std::string(70000, 'b')) << name;
    auto dir = extract_member_into(f.base, f.at(name), Names{"d"});
    ASSERT_FALSE(dir) << name;
    EXPECT_EQ(dir.error().kind, ExtractErrorKind::NotFound) << name;
  }

  nv::testing::write_bytes(f.at("a.txt"), "secret");
  // The cd makes 7z store the bare name a.txt. With -p alone the contents are encrypted but the
  // names stay readable; -mhe=on in the next command encrypts the headers too, so that archive
  // cannot even be listed without the password. Both must be reported as Encrypted, not as a
  // missing member or a damaged archive.
  ASSERT_TRUE(nv::testing::run_quiet("cd '" + f.dir.path() + "' && 7z a -pxx data.7z a.txt"));
  ASSERT_TRUE(nv::testing::run_quiet("cd '" + f.dir.path() + "' && 7z a -pxx -mhe=on headers.7z a.txt"));
  for (const char* name : {"data.7z", "headers.7z"}) {
    auto r = extract_member_into(f.base, f.at(name), Names{"a.txt"});
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().kind, ExtractErrorKind::Encrypted) << name << ": " << r.error().text;
  }
}

TEST(ExtractMember, GzTakesAnySingleComponent) {
  Fixture f;
  // The gzip header carries a name of its own, inner-name.txt, and the archive's name suggests
  // notes.txt. The request below uses neither, and the extracted file takes the requested name.
  const char* code = R"PY(
import gzip, sys
with gzip.GzipFile(filename="inner-name.txt", mode="wb", fileobj=open(sys.argv[1], "wb"), mtime=0) as g:
    g.write(b"gz contents " * 1000)
)PY";
  ASSERT_TRUE(nv::testing::run_python(f.dir.path(), code, {f.at("notes.txt.gz")}));
  auto r = extract_member_into(f.base, f.at("notes.txt.gz"), Names{"whatever.txt"});
  ASSERT_TRUE(r) << r.error().text;
  std::string want;
  for (int i = 0; i < 1000; ++i) want += "gz contents ";
  EXPECT_EQ(nv::testing::read_bytes(*r), want);
  EXPECT_EQ(r->substr(r->find_last_of('/') + 1), "whatever.txt");
  // A gz holds one stream and no folders, so a path of two components cannot exist in it.
  auto two = extract_member_into(f.base, f.at("notes.txt.gz"), Names{"a", "b"});
  ASSERT_FALSE(two);
  EXPECT_EQ(two.error().kind, ExtractErrorKind::NotFound);
}

// A member that decompresses to more than its listed size: the directory's
// uncompressed size (or a gz's ISIZE) lowered by hand, as a compressed bomb
// would lie. The copy stops at the listed size and nothing is left behind.
TEST(ExtractMember, OutputStopsAtTheListedSize) {
  Fixture f;
  const std::string big(1 << 20, 'z');
  nv::testing::write_zip(f.dir.path(), f.at("bomb.zip"), {{"a.txt", big}}, "deflated");
  {
    std::string b = nv::testing::read_bytes(f.at("bomb.zip"));
    // The first central directory header. The local header before the data has another signature
    // and keeps its true values.
    const std::size_t cd = b.find("PK\x01\x02");
    // The size is four bytes, little-endian, at offset 24 of that header, so 10 00 00 00 in hex
    // reads as 16, while the data still inflates to 1,048,576 bytes.
    b[cd + 24] = 0x10, b[cd + 25] = 0, b[cd + 26] = 0, b[cd + 27] = 0;  // uncompressed size 16
    nv::testing::write_bytes(f.at("bomb.zip"), b);
  }
  nv::testing::write_with_library(f.at("x.tar"), WriteAs::Tar, {{"a.txt", "abc"}});
  // A gzip stream ends with its uncompressed length in four little-endian bytes. Only those are
  // replaced, so the checksum before them still fits the full data.
  const char* code = R"PY(
import gzip, sys
data = gzip.compress(b"z" * (1 << 20))
open(sys.argv[1], "wb").write(data[:-4] + (16).to_bytes(4, "little"))
)PY";
  ASSERT_TRUE(nv::testing::run_python(f.dir.path(), code, {f.at("bomb.gz")}));
  for (const char* name : {"bomb.zip", "bomb.gz"}) {
    auto r = extract_member_into(f.base, f.at(name), Names{"a.txt"});
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().kind, ExtractErrorKind::Message) << name;
    // The exact text matters: a checksum or format error would also have the kind Message, but
    // would not show that the size limit stopped the copy.
    EXPECT_EQ(r.error().text, kMemberTooLarge) << name;
    EXPECT_TRUE(subfolders(f.base).empty()) << name;
  }
}

TEST(ExtractMember, MemberLargerThanTheFreeSpaceIsRefusedBeforeAnyWrite) {
  // 2^62 bytes declared: more than any file system has free. Nothing may be
  // written (the 1 MiB the file holds included) before the refusal.
  Fixture f;
  const std::uint64_t declared = 1ull << 62;
  ASSERT_TRUE(nv::testing::write_tar_declaring(f.dir.path(), f.at("huge.tar"), "huge.bin", declared));
  {
    // This part calls the copy directly with an output file of its own, since
    // `extract_member_into` removes its output on failure and would leave nothing to measure.
    const int in = ::open(f.at("huge.tar").c_str(), O_RDONLY);
    const std::string out_path = f.at("out.bin");
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_TRUE(in >= 0 && out >= 0);
    auto r = copy_archive_member(in, ArchiveKind::Tar, Names{"huge.bin"}, out);
    ::close(in);
    ::close(out);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ExtractErrorKind::NoRoom) << r.error().text;
    // The error carries both numbers: what the member declares and what the file system has free.
    EXPECT_EQ(r.error().needed, declared);
    EXPECT_LT(r.error().available, declared);
    struct stat st {};
    // The open above created the file empty, so a size of 0 here means that not one byte was
    // written.
    ASSERT_EQ(::stat(out_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0) << "written before the refusal";
  }
  auto r = extract_member_into(f.base, f.at("huge.tar"), Names{"huge.bin"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ExtractErrorKind::NoRoom);
  EXPECT_TRUE(subfolders(f.base).empty());
}

TEST(ExtractMember, FullFileSystemFailsCleanly) {
  // Every write to /dev/full fails with ENOSPC, which stands for a disk that fills up during the
  // copy.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  TempDir dir("nvfind-extract");
  nv::testing::write_zip(dir.path(), dir / "x.zip", {{"a.txt", "some text"}});
  const int in = ::open((dir / "x.zip").c_str(), O_RDONLY);
  const int out = ::open("/dev/full", O_WRONLY);
  ASSERT_TRUE(in >= 0 && out >= 0);
  const Names want = {"a.txt"};
  auto r = copy_archive_member(in, ArchiveKind::Zip, want, out);
  ::close(in);
  ::close(out);
  ASSERT_FALSE(r);
  // NoRoom is kept for the refusal made before writing. A write that fails on the way is a Message
  // with the system's own text.
  EXPECT_EQ(r.error().kind, ExtractErrorKind::Message);
  EXPECT_NE(r.error().text.find("No space left"), std::string::npos) << r.error().text;
}

// The archive's name is the last part of its path, cut at either kind of slash once trailing ones
// are dropped: "C:\backup\y.tar/" gives "y.tar". A path of slashes alone has no last part and is
// shown whole.
TEST(ArchiveInnerPathLabel, NameAndComponents) {
  EXPECT_EQ(archive_inner_path_label("/home/u/x.zip", Names{"docs", "a.txt"}), "x.zip \u203A docs \u203A a.txt");
  EXPECT_EQ(archive_inner_path_label("C:\\backup\\y.tar/", Names{"b"}), "y.tar \u203A b");
  EXPECT_EQ(archive_inner_path_label("//", Names{"b"}), "// \u203A b");
}

}  // namespace
}  // namespace nv
