#include "ui/table/file_kind.h"

#include <gtest/gtest.h>

#include "core/index/entry_names.h"
#include "core/index/index_store.h"

namespace nv {
namespace {

// The extension comes from the index as the table's records carry it, so
// the cases run through entry_extension as well.
TEST(FileKind, FromNamesInTheIndex) {
  struct Case {
    const char* name;
    bool folder;
    FileKind want;
  };
  const Case cases[] = {
      {"backup.tar.gz", false, FileKind::compressed},  // extension gz
      {"IMG_0001.JPG", false, FileKind::picture},      // lower-cased jpg
      {"README", false, FileKind::other},              // no extension
      {"odd.", false, FileKind::other},                // ends in a dot
      {"x.png", true, FileKind::folder},               // a folder named like a picture
      {"setup.exe", false, FileKind::program},
      {"driver.SYS", false, FileKind::system_library},
      {"notes.txt", false, FileKind::other},
      {"song.flac", false, FileKind::audio},
      {"clip.webm", false, FileKind::video},
      {"photo.jpe", false, FileKind::other},   // items are whole, never prefixes
      {"track.mp", false, FileKind::other},
      {"a.zst", false, FileKind::compressed},  // last item of its list
      {"a.avif", false, FileKind::picture},    // first item of its list
  };
  IndexStore s;
  EntryId root = s.insert_entry_next("/", kNoEntry, true, 0, 0);
  for (const Case& c : cases) {
    EntryId id = s.insert_entry_next(c.name, root, c.folder, 1, 0);
    EXPECT_EQ(file_kind(c.folder, entry_extension(s, id)), c.want) << c.name;
  }
}

TEST(FileKind, BandsOnlyForKindsWithOne) {
  EXPECT_EQ(file_kind_band(FileKind::compressed), (Rgb{121, 85, 72}));
  EXPECT_EQ(file_kind_band(FileKind::picture), (Rgb{76, 175, 80}));
  EXPECT_EQ(file_kind_band(FileKind::program), (Rgb{58, 123, 213}));
  EXPECT_EQ(file_kind_band(FileKind::system_library), (Rgb{120, 120, 120}));
  EXPECT_FALSE(file_kind_band(FileKind::other).has_value());
  EXPECT_FALSE(file_kind_band(FileKind::folder).has_value());
  EXPECT_EQ(file_kind(false, ""), FileKind::other);
}

}  // namespace
}  // namespace nv
