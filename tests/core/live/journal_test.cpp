// index.journal: bound to one index.bin and key, written only when its bytes
// change, damaged files ignored whole; the JournalState that carries it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/base/read_file.h"
#include "core/index/index_file_bytes.h"
#include "core/live/journal_file.h"
#include "core/live/journal_state.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

// This key is 13 bytes long, which the size checks and cut offsets below depend on. Tests that
// need a key the file was not written for use "v2|other".
constexpr std::string_view kKey = "v2|true|0:|0:";

void write_bytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Tells a replaced file from an untouched one, because a file renamed into place brings its own
// inode number. A path that cannot be read gives 0.
std::uint64_t inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// An index.bin in a folder of its own, with the journal path beside it. The folder must stay the
// first member, since both paths are built from it. The constructor writes the index at once
// because identity() dereferences its result unchecked and so needs the file to exist.
struct JournalDir {
  testing::TempDir dir{"nvfind-journal"};
  std::string index = dir / "index.bin";
  std::string journal = dir / "index.journal";
  JournalDir() { write_bytes(index, "index bytes"); }
  IndexFileIdentity identity() const { return *index_file_identity(index); }
};

// A volume is one letter and a colon, with at most one slash or backslash after it, and comes back
// as the upper-case letter and colon. Anything longer, such as "C:\x" or a second backslash, is a
// path and gives no name.
TEST(JournalFile, VolumeNames) {
  struct Case {
    const char* source;
    std::optional<std::string> want;
  } cases[] = {
      {"C:", "C:"},   {"c:", "C:"},   {"d:\\", "D:"},  {"e:/", "E:"},      {"/home", std::nullopt},
      {"C", std::nullopt}, {"C:\\x", std::nullopt}, {"1:", std::nullopt}, {"C:\\\\", std::nullopt},
      {"", std::nullopt},  {"C;", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(volume_root_name(c.source), c.want) << c.source;
}

TEST(JournalFile, WrittenForTheIndexAndReadBack) {
  JournalDir d;
  const JournalCursors cursors{{"C:", {7, 8, 9}}, {"D:", {1, 2, 0}}};
  ASSERT_TRUE(write_journal_sidecar(cursors, d.index, kKey));
  EXPECT_EQ(read_journal_sidecar(d.index, kKey), cursors);
  EXPECT_TRUE(read_journal_sidecar(d.index, "v2|other").empty());

  // The layout: magic, identity, key, count, records in name order.
  const std::string bytes = *read_file(d.journal);
  const IndexFileIdentity id = d.identity();
  EXPECT_EQ(bytes.substr(0, 4), "IFJ1");
  EXPECT_EQ(get_le<std::uint64_t>(bytes.data() + 4), id.length);
  EXPECT_EQ(get_le<std::uint64_t>(bytes.data() + 12), static_cast<std::uint64_t>(id.mtime_seconds));
  EXPECT_EQ(get_le<std::uint32_t>(bytes.data() + 20), id.mtime_nanos);
  EXPECT_EQ(get_le<std::uint32_t>(bytes.data() + 24), kKey.size());
  // The fixed header takes 4 + 8 + 8 + 4 + 4 = 28 bytes, then come the key and a 4-byte count.
  // Each record is a 4-byte name length, the 2-byte name and 20 bytes of cursor (4 + 8 + 8), so
  // this file has 28 + 13 + 4 + 52 = 97 bytes.
  EXPECT_EQ(bytes.size(), 28 + kKey.size() + 4 + 2 * (4 + 2 + 20));
}

TEST(JournalFile, SavingTwiceWithoutChangeWritesOnce) {
  JournalDir d;
  ASSERT_TRUE(write_journal_sidecar({}, d.index, kKey));
  const std::uint64_t first = inode(d.journal);
  ASSERT_TRUE(write_journal_sidecar({}, d.index, kKey));
  EXPECT_EQ(inode(d.journal), first);  // a rewrite would rename a new file over it
  ASSERT_TRUE(write_journal_sidecar({{"C:", {1, 1, 1}}}, d.index, kKey));
  EXPECT_NE(inode(d.journal), first);
}

TEST(JournalFile, ARewrittenIndexMakesTheOldFileStale) {
  JournalDir d;
  ASSERT_TRUE(write_journal_sidecar({{"C:", {1, 1, 1}}}, d.index, kKey));
  // The length goes from 11 to 26 bytes, so the identity differs even if both writes get the same
  // file time.
  write_bytes(d.index, "a longer index than before");
  EXPECT_TRUE(read_journal_sidecar(d.index, kKey).empty());
}

TEST(JournalFile, WithoutIndexNothingIsReadAndWritingFails) {
  testing::TempDir dir("nvfind-journal");
  const std::string index = dir / "index.bin";
  write_bytes(dir / "index.journal", "IFJ1 whatever follows here");
  EXPECT_TRUE(read_journal_sidecar(index, kKey).empty());
  auto r = write_journal_sidecar({}, index, kKey);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), IoErrorKind::not_found);
}

TEST(JournalFile, AnIndexTimeBefore1970CannotBeBound) {
  JournalDir d;
  // The second entry is the modification time, here 100 seconds before the epoch. The layout
  // stores seconds as an unsigned number, which has no place for a negative one.
  struct timespec t[2] = {{-100, 0}, {-100, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, d.index.c_str(), t, 0), 0);
  auto r = write_journal_sidecar({}, d.index, kKey);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), IoErrorKind::invalid_data);
  EXPECT_EQ(r.error().message(), "index timestamp predates epoch");
}

// Bytes of a file for `id` with records written as given (names raw, so
// duplicates and non-volumes can be made).
struct RawRecord {
  std::string name;
  std::int64_t position = 0;
};
// Must follow the same layout as the real writer. Each record gets 1 and 2 as its first two cursor
// fields, so only the position varies. `count` overrides the stored number of records, to make a
// header that promises more than follows.
std::string raw_file(const IndexFileIdentity& id, std::string_view key, const std::vector<RawRecord>& records,
                     std::optional<std::uint32_t> count = std::nullopt) {
  std::string out = "IFJ1";
  append_le<std::uint64_t>(out, id.length);
  append_le<std::uint64_t>(out, static_cast<std::uint64_t>(id.mtime_seconds));
  append_le<std::uint32_t>(out, id.mtime_nanos);
  append_le<std::uint32_t>(out, static_cast<std::uint32_t>(key.size()));
  out.append(key);
  append_le<std::uint32_t>(out, count.value_or(static_cast<std::uint32_t>(records.size())));
  for (const RawRecord& r : records) {
    append_le<std::uint32_t>(out, static_cast<std::uint32_t>(r.name.size()));
    out.append(r.name);
    append_le<std::uint32_t>(out, 1);
    append_le<std::uint64_t>(out, 2);
    append_le<std::int64_t>(out, r.position);
  }
  return out;
}

TEST(JournalFile, DamagedFilesAreIgnoredWhole) {
  JournalDir d;
  const IndexFileIdentity id = d.identity();
  // With one "C:" record this is 28 + 13 + 4 + 26 = 71 bytes, the base that the cases below cut or
  // extend.
  const std::string good = raw_file(id, kKey, {{"C:", 5}});
  ASSERT_EQ(decode_journal_sidecar(good, id, kKey), (JournalCursors{{"C:", {1, 2, 5}}}));
  // Names are stored in their volume form.
  EXPECT_EQ(decode_journal_sidecar(raw_file(id, kKey, {{"d:\\", 0}}), id, kKey), (JournalCursors{{"D:", {1, 2, 0}}}));

  std::vector<RawRecord> many;
  for (int i = 0; i < 257; ++i) many.push_back({"C:", 0});
  IndexFileIdentity other_time = id;
  other_time.mtime_nanos += 1;
  // The cuts fall in different fields: 23 bytes end inside the nanoseconds, 30 leave two bytes of
  // the key, and 28 plus the key size stops just before the count. "C:" and "c:" are duplicates
  // because names are compared in their volume form.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"magic only", "IFJ1"},
      {"other magic", "IFJ2" + good.substr(4)},
      {"header cut", good.substr(0, 23)},
      {"key cut", good.substr(0, 30)},
      {"count missing", good.substr(0, 28 + kKey.size())},
      {"record cut", good.substr(0, good.size() - 1)},
      {"one byte too many", good + "x"},
      {"257 volumes", raw_file(id, kKey, many)},
      {"count says more than there is", raw_file(id, kKey, {{"C:", 0}}, 2)},
      {"negative position", raw_file(id, kKey, {{"C:", -1}})},
      {"duplicate volume", raw_file(id, kKey, {{"C:", 0}, {"c:", 0}})},
      {"not a volume name", raw_file(id, kKey, {{"/home", 0}})},
      {"name not UTF-8", raw_file(id, kKey, {{"\xff:", 0}})},
      {"other key", raw_file(id, "v2|other", {})},
      {"other index time", raw_file(other_time, kKey, {})},
  };
  // The last two cases hold no records, so accepting them would give an empty set of cursors.
  // Checking the decoder's result itself keeps that apart from a refusal, which the file reader
  // below reports as empty too.
  for (const Case& c : cases) EXPECT_FALSE(decode_journal_sidecar(c.bytes, id, kKey)) << c.what;

  // The same through the file: a damaged file reads as no cursors.
  write_bytes(d.journal, good + "x");
  EXPECT_TRUE(read_journal_sidecar(d.index, kKey).empty());
  write_bytes(d.journal, good);
  // The undamaged bytes do read back, so the empty result above came from the one added byte.
  EXPECT_EQ(read_journal_sidecar(d.index, kKey).size(), 1u);
  // Larger than 4 MiB: not read at all.
  write_bytes(d.journal, good + std::string(kMaxJournalFileBytes, '\0'));
  EXPECT_TRUE(read_journal_sidecar(d.index, kKey).empty());
}

TEST(JournalState, PathsNeverGetACursorDriveLettersWould) {
  JournalState s;
  record_journal_position(s, "/home", {1, 1, 1});
  EXPECT_TRUE(s.current.empty());
  record_journal_position(s, "c:\\", {1, 2, 3});
  // Both spellings lead to the one entry "C:", so this call meets the cursor already recorded and
  // changes nothing.
  record_journal_position(s, "C:", {9, 9, 9});  // the first one stays
  EXPECT_EQ(s.current, (JournalCursors{{"C:", {1, 2, 3}}}));
  EXPECT_EQ(journal_cursor_for_source(s.current, "c:/"), (JournalCursor{1, 2, 3}));
  EXPECT_EQ(journal_cursor_for_source(s.current, "/home"), std::nullopt);
  EXPECT_FALSE(open_volume_journal("C:"));
}

TEST(JournalState, LoadsOncePerIndexAndKeyAndCarriesRecordsItCannotUse) {
  JournalDir d;
  const JournalCursors foreign{{"C:", {4, 5, 6}}};
  ASSERT_TRUE(write_journal_sidecar(foreign, d.index, kKey));
  SharedJournalState state = new_journal_state();
  {
    // The lock ends with this block, before the save step made from the same state is called.
    auto s = state->lock();
    load_source_journal(*s, d.index, kKey);
    EXPECT_EQ(s->loaded, foreign);
    EXPECT_EQ(s->current, foreign);
    // The same index named otherwise is not read again.
    std::filesystem::remove(d.journal);
    // The journal is gone by now, so reading it again would leave no cursors. That they are still
    // there shows the doubled slash was recognised as the same index.
    load_source_journal(*s, d.dir.path() + "//index.bin", kKey);
    EXPECT_EQ(s->current, foreign);
  }
  // index.bin rewritten: the save writes the carried records for the new file.
  write_bytes(d.index, "a new index");
  // The new index is 11 bytes like the old one, so only its time can set the two apart. The
  // journal was removed above, so what is read back can only come from this step.
  JournalStep step = journal_step(state);
  ASSERT_TRUE(step(d.index, kKey));
  EXPECT_EQ(read_journal_sidecar(d.index, kKey), foreign);

  // Another key: read afresh (nothing valid for it), written with no record.
  ASSERT_TRUE(step(d.index, "v2|other"));
  EXPECT_TRUE(read_journal_sidecar(d.index, "v2|other").empty());
  EXPECT_TRUE(std::filesystem::exists(d.journal));
  // Without a state there is no step to run, and the result tests false.
  EXPECT_FALSE(journal_step(nullptr));
}

}  // namespace
}  // namespace nv
