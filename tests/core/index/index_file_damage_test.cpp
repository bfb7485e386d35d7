// Damaged and older index files: every fault gives its error and never a
// crash, and "IFX3" and "IFX2" files load into stores of today's shape.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/index/index_file.h"
#include "core/index/index_file_bytes.h"
#include "core/index/index_file_format.h"
#include "core/index/name_order.h"
#include "core/index/index_file_fixtures.h"

namespace nv {
namespace {

enum class Want { ok, bad, eof };

// Comparing these texts instead of the enum values makes a failed EXPECT_EQ print the outcome in
// words.
const char* want_text(Want w) { return w == Want::ok ? "success" : (w == Want::bad ? "bad index cache" : "end of file"); }

// Sorts a load into the three outcomes the tables expect. Any other error is recorded as a test
// failure on the spot, so the value returned after it only has to satisfy the signature.
Want outcome(std::string_view bytes) {
  auto r = load_index_bytes(bytes);
  if (r) return Want::ok;
  if (r.error().is_bad_index()) return Want::bad;
  if (r.error().kind() == IoErrorKind::unexpected_eof) return Want::eof;
  ADD_FAILURE() << "unexpected error: " << r.error().message();
  return Want::ok;
}

// A small "IFX4" file: two pools ("/éééAbcabc" and "zzzz"), four records
// and a name order of four ids.
struct SmallFile {
  // Pools of 16 bytes force the split: "/", "ééé", "Abc" and "abc" take 1 + 6 + 3 + 3 = 13 bytes,
  // and the 4 bytes of "zzzz" would make 17, so they open pool 1.
  IndexStore store{PoolLimits{16, 1024}};
  std::string bytes;
  std::size_t records = 0;  // offset of the first record
  std::size_t order = 0;    // offset of sorted_until
  SmallFile() {
    store.insert_entry_next("/", kNoEntry, true, 0, 0);
    // Three characters of two bytes each, at offsets 1, 3 and 5 of pool 0. They are their own
    // lower-case form, so name and lower-cased name refer to the same bytes.
    store.insert_entry_next("\xC3\xA9\xC3\xA9\xC3\xA9", 0, true, 0, 0);
    store.insert_entry_next("Abc", 1, false, 3, 0);
    store.insert_entry_next("zzzz", 1, false, 4, 0);
    refresh_name_order(store);
    testing::IndexTempDir dir;
    EXPECT_TRUE(save_index_file(store, dir / "index.bin", nullptr));
    bytes = testing::read_bytes(dir / "index.bin");
    // The magic (4), N (8) and P (8) come first. Each pool then adds an 8-byte length and its
    // bytes, so the records start at 20 + (8 + 13) + (8 + 4) = 53.
    records = 20;
    for (std::size_t i = 0; i < store.pools().pool_count(); ++i) records += 8 + store.pools().pool_bytes(i).size();
    order = records + 4 * kDiskRecordBytes;
  }
  // Byte offset in the file of one field of one record; `field` is one of the disk_record offsets.
  std::size_t record(std::size_t id, std::size_t field) const { return records + id * kDiskRecordBytes + field; }
};

template <class T>
std::string with(std::string bytes, std::size_t offset, T value) {
  put_le(bytes.data() + offset, value);
  return bytes;
}

TEST(IndexFileDamage, SmallFileLayoutIsAsExpected) {
  SmallFile f;
  ASSERT_EQ(f.store.pools().pool_count(), 2u);
  EXPECT_EQ(f.store.pools().pool_bytes(0), "/\xC3\xA9\xC3\xA9\xC3\xA9" "Abcabc");
  // After the records come sorted_until and K (16 bytes together) and four name-order ids of 4
  // bytes each.
  EXPECT_EQ(f.bytes.size(), f.order + 16 + 16);
  EXPECT_EQ(outcome(f.bytes), Want::ok);
}

TEST(IndexFileDamage, TableOfDamagedFiles) {
  SmallFile f;
  const std::string& b = f.bytes;
  namespace d = disk_record;
  // A string reference holds the pool index above the offset bits, so this value means pool 1,
  // offset 0.
  const std::uint32_t pool1 = 1u << kStringRefOffsetBits;
  const std::size_t pool0_bytes = 28;  // the first pool's bytes start here

  // 4 + 36 = 40 bytes. With P at zero, the records would start at byte 20, leaving 20 bytes for
  // more than four billion of them. The load has to compare the count with the bytes left before
  // it reserves memory.
  std::string forty = std::string("IFX4") + std::string(36, '\0');
  put_le<std::uint64_t>(forty.data() + 4, 4294967295u);

  std::string not_utf8 = b;
  // Overwrites the first byte of the first "é"; 0xFF occurs nowhere in valid UTF-8.
  not_utf8[pool0_bytes + 1] = '\xFF';

  struct Case {
    const char* what;
    std::string bytes;
    Want want;
  };
  // Worked from the layout above: record 1 is 6 bytes long, so offset 12 would end at 18 in a pool
  // of 13. Offset 2 is the second byte of an "é", and length 5 from offset 1 stops halfway through
  // the third one. Record 3 with length 5 overruns the 4 bytes of pool 1, and so do its 4
  // lower-cased bytes when read from offset 3.
  const Case cases[] = {
      {"wrong magic letter", with<std::uint8_t>(b, 2, 'Y'), Want::bad},
      {"first letter not I", with<std::uint8_t>(b, 0, 'X'), Want::bad},
      {"version digit 5", with<std::uint8_t>(b, 3, '5'), Want::bad},
      {"version digit 1", with<std::uint8_t>(b, 3, '1'), Want::bad},
      {"lower-case magic", "ifx4" + b.substr(4), Want::bad},
      {"N of 2^32", with<std::uint64_t>(b, 4, std::uint64_t{1} << 32), Want::bad},
      {"N one more than the records", with<std::uint64_t>(b, 4, 5), Want::bad},
      {"40-byte file claiming 4,294,967,295 entries", forty, Want::bad},
      {"P of 1025", with<std::uint64_t>(b, 12, 1025), Want::bad},
      {"P larger than the file", with<std::uint64_t>(b, 12, 1000), Want::bad},
      {"pool above 4 MiB", with<std::uint64_t>(b, 20, (4u << 20) + 1), Want::bad},
      {"pool longer than the file", with<std::uint64_t>(b, 20, b.size()), Want::bad},
      {"pool length near 2^64", with<std::uint64_t>(b, 20, ~std::uint64_t{0}), Want::bad},
      {"pool bytes not UTF-8", not_utf8, Want::bad},
      {"reference to a pool that does not exist", with<std::uint32_t>(b, f.record(1, d::name_ref), 2u << 22),
       Want::bad},
      {"reference past the pool's bytes", with<std::uint32_t>(b, f.record(1, d::name_ref), 12), Want::bad},
      {"range running past the pool", with<std::uint16_t>(b, f.record(3, d::name_len), 5), Want::bad},
      {"reference into the middle of a character", with<std::uint32_t>(b, f.record(1, d::name_ref), 2),
       Want::bad},
      {"range ending inside a character", with<std::uint16_t>(b, f.record(1, d::name_len), 5), Want::bad},
      {"lower-cased reference outside its pool", with<std::uint32_t>(b, f.record(3, d::lower_ref), pool1 | 3),
       Want::bad},
      {"length 0 with any reference", with<std::uint32_t>(with<std::uint16_t>(b, f.record(2, d::name_len), 0),
                                                         f.record(2, d::name_ref), 0xFFFFFFFFu),
       Want::ok},
      {"parent is its own id", with<std::uint32_t>(b, f.record(2, d::parent), 2), Want::bad},
      {"parent is a later id", with<std::uint32_t>(b, f.record(2, d::parent), 3), Want::bad},
      {"parent out of range", with<std::uint32_t>(b, f.record(3, d::parent), 0xFFFFFFFEu), Want::bad},
      {"a second root", with<std::uint32_t>(b, f.record(3, d::parent), 0xFFFFFFFFu), Want::ok},
      {"folder flag 7 reads as a folder", with<std::uint8_t>(b, f.record(2, d::is_folder), 7), Want::ok},
      {"sorted_until above N", with<std::uint64_t>(b, f.order, 5), Want::bad},
      {"K above N", with<std::uint64_t>(b, f.order + 8, 5), Want::bad},
      {"K near 2^64", with<std::uint64_t>(b, f.order + 8, ~std::uint64_t{0}), Want::bad},
      {"name-order id of N", with<std::uint32_t>(b, f.order + 16, 4), Want::bad},
      {"name-order id of none", with<std::uint32_t>(b, f.order + 20, 0xFFFFFFFFu), Want::bad},
      {"bytes after the name order", b + "trailing", Want::ok},
  };
  for (const Case& c : cases) EXPECT_EQ(want_text(outcome(c.bytes)), want_text(c.want)) << c.what;
}

TEST(IndexFileDamage, CheckingFormAcceptsLengthZeroWithAnyReference) {
  IndexStore empty;
  // A length of 0 is decided before the pool is looked at, so it passes even in a store without
  // pools. With length 1, the same empty store has nothing to refer to.
  EXPECT_TRUE(string_ref_is_valid(empty, 0xFFFFFFFFu, 0));
  EXPECT_FALSE(string_ref_is_valid(empty, 0, 1));
  SmallFile f;
  // Pool 7 does not exist in this store, and with length 0 that must not matter.
  EXPECT_TRUE(string_ref_is_valid(f.store, (7u << kStringRefOffsetBits) | 12345, 0));
  EXPECT_EQ(decode_string_ref(f.store, 0xFFFFFFFFu, 0), "");
}

TEST(IndexFileDamage, FlagBytesReadAsOne) {
  SmallFile f;
  std::string b = with<std::uint8_t>(f.bytes, f.record(2, disk_record::is_folder), 7);
  b = with<std::uint8_t>(b, f.record(3, disk_record::removed), 9);
  auto r = load_index_bytes(b);
  ASSERT_TRUE(r);
  // A load turns any non-zero flag byte into 1. Code that compares flags or adds them up can rely
  // on that.
  EXPECT_EQ(int{r->record(2).is_folder}, 1);
  EXPECT_EQ(int{r->record(3).removed}, 1);
  EXPECT_EQ(r->removed_count(), 1u);
  // Records 0 and 1 were folders already; the flag byte of 7 makes record 2 the third.
  EXPECT_EQ(r->folder_count(), 3u);
}

// Every cut of a valid file fails. A cut inside a fixed-size field (the
// magic, N, P, sorted_until, K) is the end-of-file error; a cut inside what a
// count announces (records, name-order ids) is a bad file, found before
// anything is allocated from the count.
TEST(IndexFileDamage, EveryTruncationPointOfASmallFile) {
  SmallFile f;
  for (std::size_t cut = 0; cut < f.bytes.size(); ++cut) {
    const Want got = outcome(std::string_view(f.bytes).substr(0, cut));
    EXPECT_NE(got, Want::ok) << "cut at " << cut;
    // Bytes 0 to 19 are the magic, N and P. Cuts from there up to the first record fall among the
    // pool lengths and pool bytes, where the loop asks only that the load fails.
    if (cut < 20 || (cut >= f.order && cut < f.order + 16)) {
      EXPECT_EQ(want_text(got), want_text(Want::eof)) << "cut at " << cut;
    } else if ((cut >= f.records && cut < f.order) || cut >= f.order + 16) {
      EXPECT_EQ(want_text(got), want_text(Want::bad)) << "cut at " << cut;
    }
  }
}

TEST(IndexFileDamage, EveryTruncationPointOfOlderVersions) {
  std::vector<testing::OldRecord> records(3);
  // Fields in order: name offset, lower offset, name length, lower length, folder, parent, size,
  // time, removed. In "/DocAé" the slash is byte 0, "DocA" bytes 1 to 4 and "é" bytes 5 and 6.
  records[0] = {0, 0, 1, 1, 1, 0xFFFFFFFF, 0, 10, 0};
  records[1] = {1, 1, 4, 4, 0, 0, 5, 11, 0};
  records[2] = {5, 5, 2, 2, 0, 0, 6, 12, 1};
  // An "IFX2" file has a flag byte in place of sorted_until and K, and its records lack the
  // removed byte, so its cuts fall on other fields and need their own run.
  for (bool v2 : {false, true}) {
    const std::string file = testing::old_index_file(v2, "/DocA\xC3\xA9", "/doca\xC3\xA9", records, 3, {0, 2, 1});
    ASSERT_EQ(outcome(file), Want::ok) << (v2 ? "IFX2" : "IFX3");
    for (std::size_t cut = 0; cut < file.size(); ++cut)
      EXPECT_NE(outcome(std::string_view(file).substr(0, cut)), Want::ok) << "cut at " << cut;
  }
}

TEST(IndexFileDamage, OldVersionsLoadIntoPools) {
  // names block "/DocAé", lower-cased block "/docaé".
  std::vector<testing::OldRecord> records(4);
  records[0] = {0, 0, 1, 1, 1, 0xFFFFFFFF, 0, 10, 0};   // "/"
  records[1] = {1, 1, 4, 4, 1, 0, 0, 11, 0};            // "DocA" -> "doca"
  records[2] = {5, 5, 2, 2, 0, 1, 6, 12, 1};            // "é", removed ("IFX3" only)
  records[3] = {99, 7, 0, 0, 0, 1, 7, 13, 0};           // empty name, any offset
  // {3, 0, 1, 2} is sorted by lower-cased name: the empty name, "/", "doca", "é". Being sound, it
  // has to survive the load as it is.
  const std::string v3 = testing::old_index_file(false, "/DocA\xC3\xA9", "/doca\xC3\xA9", records, 4, {3, 0, 1, 2});
  auto r3 = load_index_bytes(v3);
  ASSERT_TRUE(r3) << r3.error().message();
  EXPECT_EQ(r3->name(1), "DocA");
  EXPECT_EQ(r3->lower_name(1), "doca");
  EXPECT_EQ(r3->name(2), "\xC3\xA9");
  EXPECT_EQ(StringRef{r3->record(2).lower_ref}, StringRef{r3->record(2).name_ref}) << "equal texts share one";
  EXPECT_EQ(r3->name(3), "");
  EXPECT_EQ(r3->removed_count(), 1u);
  EXPECT_EQ(r3->sorted_until(), 4u);
  EXPECT_EQ(r3->name_order(), (std::vector<EntryId>{3, 0, 1, 2})) << "a sound order, removed id kept";
  EXPECT_EQ(std::int64_t{r3->record(3).mtime}, 13);

  // This order puts "/" before the empty name, so it is not sorted and cannot be kept.
  const std::string v2 = testing::old_index_file(true, "/DocA\xC3\xA9", "/doca\xC3\xA9", records, 4, {0, 3, 1, 2});
  auto r2 = load_index_bytes(v2);
  ASSERT_TRUE(r2) << r2.error().message();
  // Record 2 asks for the removed flag, but an "IFX2" record has no byte to carry it.
  EXPECT_EQ(r2->removed_count(), 0u) << "IFX2 entries are all live";
  EXPECT_EQ(r2->sorted_until(), 4u);
  EXPECT_EQ(r2->name_order(), (std::vector<EntryId>{3, 0, 1, 2})) << "the file's unsorted order is rebuilt";

  // The last argument clears the flag byte and no ids follow, so the store comes back without any
  // name order.
  const std::string unsorted = testing::old_index_file(true, "/DocA\xC3\xA9", "/doca\xC3\xA9", records, 4, {}, false);
  auto r2u = load_index_bytes(unsorted);
  ASSERT_TRUE(r2u) << r2u.error().message();
  EXPECT_EQ(r2u->sorted_until(), 0u);
  EXPECT_TRUE(r2u->name_order().empty());
}

TEST(IndexFileDamage, OldVersionSharedSlicesCannotMultiplyPools) {
  // 200 records all naming the same 60,000 bytes: copied one by one they
  // would take 12 MB of pools from a file of 67 KB (a few MiB of such a file
  // would claim the whole 4 GiB the pools may hold).
  const std::string name(60000, 'a');
  std::vector<testing::OldRecord> records(200);
  // Every record, this root included, covers bytes 0 to 59,999 of the block. Each slice is valid
  // on its own; it is their sum, 200 times 60,000 bytes, that must be refused.
  records[0] = {0, 0, 60000, 60000, 1, 0xFFFFFFFF, 0, 0, 0};
  for (std::size_t i = 1; i < records.size(); ++i) records[i] = {0, 0, 60000, 60000, 0, 0, 0, 0, 0};
  for (bool v2 : {false, true}) {
    auto r = load_index_bytes(testing::old_index_file(v2, name, name, records, 0, {}));
    ASSERT_FALSE(r) << (v2 ? "IFX2" : "IFX3") << ": loaded with " << r->pools().capacity_bytes() << " pool bytes";
    EXPECT_TRUE(r.error().is_bad_index()) << r.error().message();
  }
  // The same records, each with its own bytes, load.
  std::string own;
  std::vector<testing::OldRecord> separate(3);
  for (std::uint32_t i = 0; i < 3; ++i) {
    // Offsets are read before the append below, so record i covers the 1000 bytes that are added
    // next. Record 2 gets bytes 2000 to 2999, all "c".
    separate[i] = {static_cast<std::uint32_t>(own.size()), static_cast<std::uint32_t>(own.size()), 1000, 1000,
                   1, i == 0 ? 0xFFFFFFFF : 0, 0, 0, 0};
    own.append(1000, static_cast<char>('a' + i));
  }
  auto ok = load_index_bytes(testing::old_index_file(false, own, own, separate, 0, {}));
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(ok->name(2), std::string(1000, 'c'));
}

TEST(IndexFileDamage, TableOfDamagedOlderFiles) {
  std::vector<testing::OldRecord> good(2);
  good[0] = {0, 0, 1, 1, 1, 0xFFFFFFFF, 0, 0, 0};
  good[1] = {1, 1, 2, 2, 0, 0, 0, 0, 0};
  auto v3 = [&](std::string_view names, std::string_view lowers, std::vector<testing::OldRecord> recs) {
    return testing::old_index_file(false, names, lowers, recs, 0, {});
  };
  // Applies one edit to a copy of the good records, so each row of the table differs from the
  // valid file in one respect.
  auto changed = [&](auto change) {
    auto recs = good;
    change(recs);
    return v3("/\xC3\xA9", "/\xC3\xA9", recs);
  };
  std::string huge_block = v3("/\xC3\xA9", "/\xC3\xA9", good);
  // Offset 12 holds the length of the names block, after the 4-byte magic and the 8-byte record
  // count.
  put_le<std::uint64_t>(huge_block.data() + 12, std::uint64_t{1} << 60);

  struct Case {
    const char* what;
    std::string bytes;
    Want want;
  };
  // Record 1 names "é", bytes 1 and 2 of a 3-byte block. Offset 2 with length 2 ends at 4, past
  // the block; with length 1 it starts on the second byte of the character. A lower length of 1
  // keeps only the first byte. With two records, 2 is the first id that does not exist.
  const Case cases[] = {
      {"valid", v3("/\xC3\xA9", "/\xC3\xA9", good), Want::ok},
      {"names block claiming 2^60 bytes", huge_block, Want::bad},
      {"names block not UTF-8", v3("/\xC3\xC3", "/\xC3\xA9", good), Want::bad},
      {"lower block not UTF-8", v3("/\xC3\xA9", "/\xFF\xA9", good), Want::bad},
      {"name past its block", changed([](auto& r) { r[1].name_off = 2; }), Want::bad},
      {"name into a character", changed([](auto& r) { r[1].name_off = 2, r[1].name_len = 1; }), Want::bad},
      {"lower name cutting a character", changed([](auto& r) { r[1].lower_len = 1; }), Want::bad},
      {"parent a later id", changed([](auto& r) { r[0].parent = 1; }), Want::bad},
      {"name-order id of N", testing::old_index_file(false, "/\xC3\xA9", "/\xC3\xA9", good, 2, {0, 2}), Want::bad},
  };
  for (const Case& c : cases) EXPECT_EQ(want_text(outcome(c.bytes)), want_text(c.want)) << c.what;
}

}  // namespace
}  // namespace nv
