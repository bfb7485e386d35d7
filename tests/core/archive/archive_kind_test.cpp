/*
 * Checks that a file's kind is read off the end of its name alone, with tables of names and no
 * files on disk. The last suffix decides, so backup.tar.gz.zip is a zip, and a failing row prints
 * its name.
 */
#include "core/archive/archive_kind.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(ArchiveKindOf, SuffixesWithoutRegardToCase) {
  struct Case {
    const char* name;
    ArchiveKind want;
  } cases[] = {
      {"a.zip", ArchiveKind::Zip},       {"A.ZIP", ArchiveKind::Zip},      {"x.7z", ArchiveKind::SevenZip},
      {"x.7Z", ArchiveKind::SevenZip},   {"x.tar", ArchiveKind::Tar},      {"x.tar.gz", ArchiveKind::TarGz},
      {"x.TAR.GZ", ArchiveKind::TarGz},  {"x.tgz", ArchiveKind::TarGz},    {"x.gz", ArchiveKind::Gz},
      {"x.rar", ArchiveKind::Rar},       {"x.RaR", ArchiveKind::Rar},      {"backup.tar.gz.zip", ArchiveKind::Zip},
      {"notes.txt", ArchiveKind::None},  {"zip", ArchiveKind::None},       {"x.zipx", ArchiveKind::None},
      {"", ArchiveKind::None},           {"x.tar.bz2", ArchiveKind::None},
  };
  for (const auto& c : cases) EXPECT_EQ(archive_kind_of(c.name), c.want) << c.name;
}

// A suffix counts only when at least one byte stands before it: a.gz has four bytes against the
// three of .gz and is accepted, while .gz alone is not.
TEST(ArchiveKindOf, SuffixAloneIsNotACompressedFile) {
  struct Case {
    const char* name;
    ArchiveKind want;
  } cases[] = {
      {".zip", ArchiveKind::None}, {".7z", ArchiveKind::None},  {".tar", ArchiveKind::None},
      {".gz", ArchiveKind::None},  {".rar", ArchiveKind::None}, {".tgz", ArchiveKind::None},
      // Seven bytes: too short for ".tar.gz", so the ".gz" rule decides.
      {".tar.gz", ArchiveKind::Gz}, {"a.gz", ArchiveKind::Gz}, {"a.7z", ArchiveKind::SevenZip},
  };
  for (const auto& c : cases) EXPECT_EQ(archive_kind_of(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace nv
