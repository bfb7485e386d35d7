/*
 * Checks the texts and flags a table row shows for an index entry, and the cache that keeps them
 * by row number. Store provides a small index, build_row_record derives a RowRecord from one of
 * its entries, and row_record_is_current tells whether that record still matches the index.
 * collect_selected_records then works from cached records alone, without the index. Several texts
 * depend on the interface language, so tests that compare them hold a LanguageScope while they
 * run.
 */
#include "ui/table/row_record.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/index/index_store.h"
#include "ui/i18n/dates.h"
#include "ui/i18n/language_scope.h"

namespace nv {
namespace {

TEST(SizeText, KilobytesRoundedUp) {
  testing::LanguageScope english(UiLanguage::english);
  struct Case {
    std::uint64_t bytes;
    const char* want;
  };
  // Bytes are divided by 1024 and rounded up: 1025 needs a second KB, while 1,536,000 is exactly
  // 1,500. The largest value guards the rounding, since adding 1023 before the division would wrap
  // around and give 0 KB.
  const Case cases[] = {
      {0, "0 KB"},
      {1, "1 KB"},
      {1024, "1 KB"},
      {1025, "2 KB"},
      {1'536'000, "1,500 KB"},
      {1'048'576, "1,024 KB"},
      {std::numeric_limits<std::uint64_t>::max(), "18,014,398,509,481,984 KB"},
  };
  for (const Case& c : cases) EXPECT_EQ(size_text(c.bytes), c.want) << c.bytes;
}

TEST(SizeText, ArabicTakesTheCatalogWordAndKeepsWesternDigits) {
  testing::LanguageScope arabic(UiLanguage::arabic);
  std::string text = size_text(1'536'000);
  EXPECT_NE(text.find("1,500"), std::string::npos) << text;
  EXPECT_EQ(text.find("KB"), std::string::npos) << text;
}

// "/" > "data" > {"notes.TXT", "pack.zip" > "inner" > "a.tar.gz"}, and a
// server root with one file.
struct Store {
  IndexStore s;
  EntryId root, data, notes, pack, inner, member, server, remote;
  // Parents go in before their children, because an insert takes the parent's id. kNoEntry marks a
  // root, so this store has two.
  Store() {
    root = s.insert_entry_next("/", kNoEntry, true, 0, 100);
    data = s.insert_entry_next("data", root, true, 0, 200);
    notes = s.insert_entry_next("notes.TXT", data, false, 1025, 1'740'000'000);
    // Inserted as a file, yet it has children: entries below it, such as a.tar.gz two levels down,
    // count as inside an archive.
    pack = s.insert_entry_next("pack.zip", data, false, 4096, 300);
    inner = s.insert_entry_next("inner", pack, true, 0, 300);
    member = s.insert_entry_next("a.tar.gz", inner, false, 0, kMissingTime);
    server = s.insert_entry_next("sftp://me@example.org/srv", kNoEntry, true, 0, 400);
    remote = s.insert_entry_next("x.png", server, false, 10, 500);
  }
};

TEST(RowRecord, BuiltFromTheIndex) {
  testing::LanguageScope english(UiLanguage::english);
  Store st;
  RowRecord notes = build_row_record(st.s, st.notes);
  EXPECT_EQ(notes.name, "notes.TXT");
  EXPECT_EQ(notes.full_path, "/data/notes.TXT");
  EXPECT_EQ(notes.folder_path, "/data");
  // The extension is lower-cased, while the name keeps its case.
  EXPECT_EQ(notes.extension, "txt");
  EXPECT_EQ(notes.size_text, "2 KB");
  // The expected text comes from the same formatter, so the test does not depend on a date pattern
  // or time zone.
  EXPECT_EQ(notes.date_text, format_date_time(1'740'000'000));
  EXPECT_EQ(notes.entry, st.notes);
  EXPECT_EQ(notes.is_folder, 0);
  EXPECT_EQ(notes.in_archive, 0);
  EXPECT_EQ(notes.on_server, 0);

  RowRecord root = build_row_record(st.s, st.root);
  EXPECT_EQ(root.full_path, "/");
  EXPECT_EQ(root.folder_path, "");  // a source root has no folder
  EXPECT_EQ(root.size_text, "");    // folders show no size
  EXPECT_EQ(root.is_folder, 1);

  RowRecord member = build_row_record(st.s, st.member);
  // Only the part after the last dot counts. The empty file still shows "0 KB" below, unlike a
  // folder, whose size text is blank.
  EXPECT_EQ(member.extension, "gz");
  EXPECT_EQ(member.in_archive, 1);
  EXPECT_EQ(member.size_text, "0 KB");
  EXPECT_EQ(member.date_text, "");  // no time known

  RowRecord remote = build_row_record(st.s, st.remote);
  EXPECT_EQ(remote.on_server, 1);
  EXPECT_EQ(remote.folder_path, "sftp://me@example.org/srv");
}

TEST(RowRecord, CurrentUntilTheIndexSaysOtherwise) {
  Store st;
  RowRecord rec = build_row_record(st.s, st.notes);
  EXPECT_TRUE(row_record_is_current(rec, st.s, st.notes));
  EXPECT_FALSE(row_record_is_current(rec, st.s, st.pack));  // another entry
  // Only the size changes, from 1025 to 5000; the time is the one Store gave, so the size alone
  // must make the record stale.
  st.s.set_entry_metadata(st.notes, 5000, 1'740'000'000);
  EXPECT_FALSE(row_record_is_current(rec, st.s, st.notes));  // new size
  // Being stale differs from being unreadable: the entry still exists, so a new record could be
  // built from it until it is removed.
  EXPECT_TRUE(row_entry_readable(st.s, st.notes));
  st.s.remove_entries(std::vector<EntryId>{st.notes});
  EXPECT_FALSE(row_entry_readable(st.s, st.notes));
  EXPECT_FALSE(row_entry_readable(st.s, 1000));  // past the entry table
}

TEST(PathCellText, GroupHeadRowsNameTheOtherLocations) {
  RowRecord rec;
  rec.folder_path = "/data/photos";
  {
    testing::LanguageScope english(UiLanguage::english);
    EXPECT_EQ(path_cell_text(rec, false, 0), "/data/photos");
    // The count includes the location shown, so 3 locations give "2 more".
    EXPECT_EQ(path_cell_text(rec, true, 3), "/data/photos and 2 more");
    EXPECT_EQ(path_cell_text(rec, true, 1200), "/data/photos and 1199 more");  // no separator
    RowRecord root;  // a source root: no folder
    EXPECT_EQ(path_cell_text(root, false, 0), "");
  }
  {
    testing::LanguageScope arabic(UiLanguage::arabic);
    std::string text = path_cell_text(rec, true, 3);
    // The path is isolated as left-to-right text inside the Arabic sentence.
    EXPECT_NE(text.find("\u2066/data/photos\u2069"), std::string::npos) << text;
    // Only the number and the absence of the English word are checked, which leaves the catalog
    // free to change its wording.
    EXPECT_NE(text.find('2'), std::string::npos) << text;
    EXPECT_EQ(text.find("more"), std::string::npos) << text;
  }
}

TEST(RowCache, LookupAndPutInAnyOrder) {
  RowCache cache;
  RowRecord a;
  a.entry = 7;
  // The same record is changed and put again below, and the lookups still find different entries,
  // so the cache must keep its own copy.
  cache.put(10, a);
  a.entry = 8;
  cache.put(12, a);
  a.entry = 9;
  cache.put(11, a);
  a.entry = 10;
  cache.put(12, a);  // replaces
  ASSERT_EQ(cache.size(), 3u);
  EXPECT_EQ(lookup_row_cache(cache, 11)->entry, 9u);
  EXPECT_EQ(lookup_row_cache(cache, 12)->entry, 10u);
  EXPECT_EQ(lookup_row_cache(cache, 13), nullptr);
  EXPECT_EQ(lookup_row_cache(cache, 0), nullptr);
}

TEST(CollectSelectedRecords, InRowOrderOrNoneWhenARowWasNotDrawn) {
  RowCache cache;
  // Rows 10 to 19 play the part of the rows drawn last frame. Odd rows are folders, so the flags
  // in the result show which record each came from.
  for (RowIndex row = 10; row < 20; ++row) {
    RowRecord r;
    r.full_path = "/p" + std::to_string(row);
    r.is_folder = row % 2;
    cache.put(row, r);
  }
  RowSelection s;
  // The higher range is added first, yet the result must run 11, 15, 16.
  add_selection_range(s, 15, 17);
  add_selection_range(s, 11, 12);
  auto got = collect_selected_records(s, 100, cache);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, (std::vector<SelectedRecord>{{"/p11", 1}, {"/p15", 1}, {"/p16", 0}}));

  add_selection_range(s, 40, 41);  // scrolled out of view: not drawn last frame
  // Row 40 is below the row count of 100 but has no record, so the whole call gives nothing
  // instead of a partial list. With a count of 30 that row does not exist, and the other three are
  // enough.
  EXPECT_FALSE(collect_selected_records(s, 100, cache).has_value());
  EXPECT_TRUE(collect_selected_records(s, 30, cache).has_value());  // rows past the end are skipped
}

}  // namespace
}  // namespace nv
