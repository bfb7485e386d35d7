/*
 * Saves stores to real files in a temporary folder, loads them back and compares, so writer and
 * reader are checked against each other. Most tests go through `round_trip`; those about damage
 * edit the saved bytes or install a wrong name order before the second load. The rest look at what
 * surrounds the bytes: progress and stop flags, the temporary file beside the target, special
 * files and failing writes. A save may end in success, cancellation or an error, and the tests
 * check that it leaves no temporary of its own and, where a file stood there before, leaves that
 * file untouched unless it succeeds.
 */
#include "core/index/index_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <future>
#include <thread>
#include <tuple>

#include <fmt/format.h>

#include "core/base/read_file.h"
#include "core/index/entry_walks.h"
#include "core/index/index_file_format.h"
#include "core/index/index_file_paths.h"
#include "core/index/name_order.h"
#include "core/index/index_file_fixtures.h"
#include "support/processes.h"

namespace nv {
namespace {

using testing::IndexTempDir;

// Saves to `path`, replacing what was there, and loads the same file. If the load fails, the
// failure is recorded and an empty store returned, so the caller's comparisons still run and fail
// in turn.
IndexStore round_trip(const IndexStore& s, const std::string& path) {
  auto saved = save_index_file(s, path, nullptr);
  EXPECT_TRUE(saved) << saved.error().message();
  auto loaded = load_index_file(path, nullptr);
  EXPECT_TRUE(loaded) << loaded.error().message();
  return loaded ? std::move(*loaded) : IndexStore();
}

TEST(IndexFile, EmptyStoreIs36BytesAndLoadsBackEmpty) {
  IndexTempDir dir;
  IndexStore empty;
  ASSERT_TRUE(save_index_file(empty, dir / "index.bin", nullptr));
  const std::string bytes = testing::read_bytes(dir / "index.bin");
  // 4 bytes of magic and four 8-byte numbers: N, P, sorted_until and K. All four are zero, which
  // gives the 32 zero bytes checked below.
  EXPECT_EQ(bytes.size(), 36u);
  EXPECT_EQ(bytes.substr(0, 4), "IFX4");
  EXPECT_EQ(bytes.substr(4), std::string(32, '\0'));
  IndexStore back = round_trip(empty, dir / "index.bin");
  EXPECT_EQ(back.entry_total(), 0u);
  EXPECT_EQ(back.pools().pool_count(), 0u);
  EXPECT_TRUE(back.roots().empty());
}

TEST(IndexFile, RoundTripKeepsFillersRemovedEntriesEmptyNamesAndCounters) {
  IndexTempDir dir;
  IndexStore s = testing::shaped_store();
  // Without this, the name order would not cover the entries and the comparison of orders would
  // prove little.
  refresh_name_order(s);
  IndexStore back = round_trip(s, dir / "index.bin");
  testing::expect_same_store(s, back);
  EXPECT_EQ(back.removed_count(), 7u);  // two removed entries and five fillers
  // `shaped_store` raised this counter by an explicit call; after a load it has to follow from the
  // folder "2024" lying under photos.zip.
  EXPECT_EQ(back.archive_folder_count(), 1u);
  EXPECT_EQ(back.name(4), "");
  // The capital İ takes 2 bytes and its lower-case form, an i with a combining dot, takes 3. Name
  // and lower-cased name therefore differ in length, and the file must keep a length for each.
  EXPECT_EQ(back.lower_name(3), "i\xCC\x87stanbul.jpg");
  // After a load every record without a parent is listed as a root, fillers
  // included; walks skip the removed ones.
  EXPECT_EQ(back.roots(), (std::vector<EntryId>{0, 10, 11, 12, 13, 14, 15}));
  // Id 8, the folder "old", is also a child of 1 but was removed, so the walk leaves it out.
  EXPECT_EQ(collect_live_children(back, back.first_child(1)), (std::vector<EntryId>{5, 4, 3, 2}));
}

TEST(IndexFile, RoundTripOfSeveralPools) {
  IndexTempDir dir;
  // 16 bytes is just enough for the longest names in the store, so nearly every few names start a
  // new pool.
  IndexStore s = testing::shaped_store(/*pool_bytes=*/16);
  for (int i = 0; i < 40; ++i) s.insert_entry_next("name-" + std::to_string(i), 0, false, i, i);
  ASSERT_GT(s.pools().pool_count(), 10u);
  IndexStore back = round_trip(s, dir / "index.bin");
  testing::expect_same_store(s, back);
  // References hold a pool index and an offset, so the pools must come back with the same split
  // and the same bytes, not merely the same text overall.
  ASSERT_EQ(back.pools().pool_count(), s.pools().pool_count());
  for (std::size_t i = 0; i < s.pools().pool_count(); ++i) EXPECT_EQ(back.pools().pool_bytes(i), s.pools().pool_bytes(i));
}

TEST(IndexFile, FileSizeIsExact) {
  IndexTempDir dir;
  IndexStore s = testing::shaped_store(/*pool_bytes=*/32);
  refresh_name_order(s);
  ASSERT_TRUE(save_index_file(s, dir / "index.bin", nullptr));
  // index_file_size computes the size from the store alone. Progress totals are compared with it
  // further down, so it has to match the written file to the byte.
  EXPECT_EQ(std::filesystem::file_size(dir / "index.bin"), index_file_size(s));
}

TEST(IndexFile, ChildListsReadBackFromTheLargestId) {
  // Children inserted as 5, 9, 7 (ids reached through fillers and then
  // filled) list 7, 9, 5 in memory but 9, 7, 5 after a load.
  IndexTempDir dir;
  IndexStore s;
  const EntryId root = s.insert_entry_next("/", kNoEntry, true, 0, 0);
  ASSERT_TRUE(s.insert_entry(5, "a", root, false, 0, 0, true));
  ASSERT_TRUE(s.insert_entry(9, "b", root, false, 0, 0, true));
  // Id 7 is still a filler here, left by the insert of id 9, and this call turns it into a real
  // entry.
  ASSERT_TRUE(s.insert_entry(7, "c", root, false, 0, 0, true));
  IndexStore back = round_trip(s, dir / "index.bin");
  // A record stores its parent but no sibling links, so a load rebuilds each child list from the
  // parent ids and the order of insertion is lost.
  EXPECT_EQ(collect_live_children(back, back.first_child(root)), (std::vector<EntryId>{9, 7, 5}));
}

TEST(IndexFile, LastPoolKeepsRoomForNewNamesAfterALoad) {
  IndexTempDir dir;
  IndexStore s;
  s.insert_entry_next(std::string(3 << 20, 'x'), kNoEntry, true, 0, 0);  // 3 MiB into pool 0
  IndexStore back = round_trip(s, dir / "index.bin");
  ASSERT_EQ(back.pools().pool_count(), 1u);
  const EntryId added = back.insert_entry_next("new-name", 0, false, 0, 0);
  // Appending has to continue in the loaded pool. If a load treated its pools as full, the first
  // new name would open a second one.
  EXPECT_EQ(back.pools().pool_count(), 1u) << "a new name opened a pool although the last had room";
  EXPECT_EQ(back.name(added), "new-name");
  // The bits above the offset are the pool index, so 0 means the new name lies in the first pool.
  EXPECT_EQ(StringRef{back.record(added).name_ref} >> kStringRefOffsetBits, 0u);

  // Each session adds a few names and saves: the pool count stays put.
  for (int session = 0; session < 5; ++session) {
    // Each round starts from the store the last one loaded. One new pool per load would leave six
    // pools after the loop instead of one.
    back.insert_entry_next("session-" + std::to_string(session), 0, false, 0, 0);
    back = round_trip(back, dir / "index.bin");
  }
  EXPECT_EQ(back.pools().pool_count(), 1u);
}

TEST(IndexFile, AFullLastPoolSendsNewNamesToANewPool) {
  IndexTempDir dir;
  IndexStore s;
  // 64 names of 65,535 bytes and one of 64 make 4,194,304 bytes. They are all lower-case, so each
  // text is stored once and serves as its own lower-cased name.
  for (int i = 0; i < 64; ++i) s.insert_entry_next(std::string(65535, 'a' + i % 26), kNoEntry, true, 0, 0);
  s.insert_entry_next(std::string(64, 'z'), kNoEntry, true, 0, 0);  // 4 MiB exactly
  ASSERT_EQ(s.pools().pool_count(), 1u);
  ASSERT_EQ(s.pools().pool_bytes(0).size(), 4u << 20);
  IndexStore back = round_trip(s, dir / "index.bin");
  // The pool has no byte left, so even a 4-byte name needs a second one.
  back.insert_entry_next("more", kNoEntry, true, 0, 0);
  EXPECT_EQ(back.pools().pool_count(), 2u);
}

TEST(IndexFile, SoundNameOrderIsKeptWithRemovedIdsAndANewerTail) {
  IndexTempDir dir;
  IndexStore s = testing::shaped_store();
  refresh_name_order(s);
  const EntryId gone[] = {2};
  s.remove_entries(gone);                              // still listed in the order
  s.insert_entry_next("zz-after", 0, false, 0, 0);     // above sorted_until
  IndexStore back = round_trip(s, dir / "index.bin");
  // Neither a removed id in the order nor an entry at or above sorted_until counts as damage.
  // Treating either as such would sort the whole index again after ordinary use.
  EXPECT_EQ(back.name_order(), s.name_order());
  EXPECT_EQ(back.sorted_until(), s.sorted_until());
}

// Writes `s` with its name order replaced by `order` and `until`.
IndexStore load_with_order(const IndexStore& s, std::vector<EntryId> order, std::uint64_t until,
                           const std::string& path) {
  // The first round trip serves as a copy of `s`, which stays unchanged. The second writes the
  // installed order to the file and puts it through the loader's checks.
  IndexStore copy = round_trip(s, path);
  copy.install_name_order(std::move(order), until);
  return round_trip(copy, path);
}

TEST(IndexFile, DamagedNameOrderIsRebuiltNotTrusted) {
  IndexTempDir dir;
  IndexStore s = testing::shaped_store();
  const BuiltNameOrder good = build_name_order(s);
  // The edits below touch positions up to 2, and the order has to stay longer than that.
  ASSERT_GE(good.order.size(), 4u);
  const std::uint64_t total = s.entry_total();

  std::vector<EntryId> swapped = good.order;
  std::swap(swapped[0], swapped[1]);
  std::vector<EntryId> duplicated = good.order;
  // The copy sits next to its original, so the names still never decrease. Only a check that
  // refuses equal neighbours finds it.
  duplicated.insert(duplicated.begin() + 1, duplicated[0]);
  std::vector<EntryId> missing = good.order;
  missing.erase(missing.begin() + 2);
  // The ids are left as they are; the row below lowers sorted_until to 3, which puts the ids from
  // 3 upwards out of bounds.
  std::vector<EntryId> beyond_until = good.order;  // an id at or past sorted_until
  std::vector<EntryId> short_until = good.order;

  struct Case {
    const char* what;
    std::vector<EntryId> order;
    std::uint64_t until;
  };
  const Case cases[] = {
      {"out of order", swapped, total},
      {"duplicate id", duplicated, total},
      {"live entry missing", missing, total},
      {"empty order claiming to cover everything", {}, total},
      {"id at or past sorted_until", beyond_until, 3},
  };
  for (const Case& c : cases) {
    IndexStore back = load_with_order(s, c.order, c.until, dir / "index.bin");
    EXPECT_EQ(back.name_order(), good.order) << c.what;
    // A rebuilt order covers the whole store, so sorted_until returns to the total even where the
    // file said 3.
    EXPECT_EQ(back.sorted_until(), total) << c.what;
  }
}

// More than three chunks of 65,536 ids, loaded in parallel: folders whose
// children lie in several chunks, removed entries, many small pools, and
// names that share more than 16 bytes (also once lower-cased, and exactly),
// which the name order check must tell apart by their whole bytes, and short
// names many entries share, which it orders by id.
IndexStore large_store() {
  // Pools of 64 KiB instead of 4 MiB give this store dozens of them.
  IndexStore s(PoolLimits{64u << 10, 1024});
  std::vector<EntryId> folders{s.insert_entry_next("/", kNoEntry, true, 0, 0)};
  for (std::uint64_t i = 0; i < 3 * 65536 + 5000; ++i) {
    // Stepping through the folders by a large stride scatters the children of one folder over
    // distant ids, and so over several chunks.
    const EntryId parent = folders[(i * 7919) % folders.size()];
    std::string name;
    switch (i % 5) {
      // i / 5 gives the same number for the case below, so i = 0 and i = 1 make "Shared-...-0" and
      // "shared-...-0", equal only once lower-cased. The numbers start over after 700, which also
      // yields exact duplicates.
      case 0: name = fmt::format("Shared-Prefix-Beyond-Sixteen-{}", i / 5 % 700); break;
      case 1: name = fmt::format("shared-prefix-beyond-sixteen-{}", i / 5 % 700); break;
      // Here i % 50 can only be 2, 7, 12 and so on up to 47, so some forty thousand entries share
      // ten names.
      case 2: name = fmt::format("same-{}", i % 50); break;
      default: name = fmt::format("n{}", (i * 2654435761u) % 1000003); break;
    }
    const bool folder = i % 10 == 3;
    const EntryId id = s.insert_entry_next(name, parent, folder, i, static_cast<std::int64_t>(i));
    if (folder) folders.push_back(id);
    // Only files are removed, since removing a folder takes the entries below it along.
    if (!folder && i % 997 == 0) {
      const EntryId gone[] = {id};
      s.remove_entries(gone);
    }
  }
  refresh_name_order(s);
  // Added after the refresh, so this entry lies above sorted_until and the saved order does not
  // cover it.
  s.insert_entry_next("after-the-order", folders[1], false, 0, 0);
  return s;
}

TEST(IndexFile, LargeStoreRoundTripsAcrossChunksAndPools) {
  IndexTempDir dir;
  const IndexStore s = large_store();
  ASSERT_GT(s.pools().pool_count(), 50u);
  IndexStore back = round_trip(s, dir / "index.bin");
  testing::expect_same_store(s, back);
  // This store has no fillers and a single root, so the root lists can be compared directly,
  // unlike those of `shaped_store`.
  EXPECT_EQ(back.roots(), s.roots());
  // Every lower-cased name is in its block's trigram set.
  for (EntryId id = 0; id < back.entry_total(); ++id)
    ASSERT_TRUE(back.name_filter().block_has_all(id >> NameFilter::kBlockIdBits, trigram_bits(back.lower_name(id))))
        << "id " << id;
}

TEST(IndexFile, DamagedNameOrderOfALargeStoreIsRebuilt) {
  IndexTempDir dir;
  const IndexStore s = large_store();
  // Built from the finished store, so it also covers the entry that came after the refresh, and
  // its sorted_until equals the total.
  const BuiltNameOrder good = build_name_order(s);
  const std::vector<EntryId>& order = good.order;
  // Neighbours far into the order whose lower-cased names share 16 bytes and
  // differ after them; and neighbours of equal lower-cased names.
  auto find_pair = [&](bool same_lower) {
    for (std::size_t i = 40000; i + 1 < order.size(); ++i) {
      const std::string_view a = s.lower_name(order[i]), b = s.lower_name(order[i + 1]);
      // With `same_lower` false this finds names that part only after byte 16; with true, names
      // that differ only in their capitals. A check that looks at the first 16 lower-cased bytes
      // alone sees a tie in both cases.
      if (a.size() > 16 && b.size() > 16 && a.substr(0, 16) == b.substr(0, 16) && (a == b) == same_lower &&
          s.name(order[i]) != s.name(order[i + 1]))
        return i;
    }
    // 0 stands for "not found". It cannot be a real hit, because the search starts at 40,000.
    return std::size_t{0};
  };
  const std::size_t long_tie = find_pair(false), case_tie = find_pair(true);
  ASSERT_NE(long_tie, 0u);
  ASSERT_NE(case_tie, 0u);
  std::size_t same_name = 40000;
  while (same_name + 1 < order.size() && s.name(order[same_name]) != s.name(order[same_name + 1])) ++same_name;
  // The pair found has identical names, so only the ids order them: the smaller id must come
  // first, and a swap is damage that the names cannot show.
  ASSERT_LT(same_name + 1, order.size());
  auto swapped = [&](std::size_t i) {
    std::vector<EntryId> o = order;
    std::swap(o[i], o[i + 1]);
    return o;
  };
  std::vector<EntryId> twice = order;  // one id twice, at a boundary of the checked ranges
  // The copy goes to position 16,384, right behind its original at 16,383. Ranges checked
  // separately would miss it unless the step from one range to the next is checked too.
  twice.insert(twice.begin() + 16384, twice[16383]);
  std::vector<EntryId> missing = order;
  missing.erase(missing.begin() + 50000);
  const std::pair<const char*, std::vector<EntryId>> cases[] = {
      {"names equal for 16 bytes, swapped", swapped(long_tie)},
      {"names equal but for case, swapped", swapped(case_tie)},
      {"two entries of one short name, swapped", swapped(same_name)},
      {"swapped across a range boundary", swapped(16383)},
      {"an id twice", twice},
      {"a live entry missing", missing},
  };
  for (const auto& [what, damaged] : cases) {
    IndexStore back = load_with_order(s, damaged, good.sorted_until, dir / "index.bin");
    EXPECT_EQ(back.name_order(), order) << what;
  }
}

TEST(IndexFile, BadRecordOrPoolInALaterChunkIsABadFile) {
  IndexTempDir dir;
  const IndexStore s = large_store();
  const std::string path = dir / "index.bin";
  ASSERT_TRUE(save_index_file(s, path, nullptr));
  const std::string good = testing::read_bytes(path);
  const std::uint64_t n = s.entry_total();
  // Counted back from the end of the file: 16 bytes for sorted_until and K, 4 for each name-order
  // id, then n records. This avoids walking the pools from the front.
  const std::uint64_t records = good.size() - 16 - 4 * s.name_order().size() - kDiskRecordBytes * n;
  auto damaged = [&](std::uint64_t at, std::string_view bytes) {
    std::string f = good;
    std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
    return f;
  };
  std::string own_parent(4, '\0');
  // The store has more than 196,608 entries, so record n - 2 lies in the fourth chunk of 65,536.
  // An error found there must reach the caller just like one in the first chunk.
  put_le<std::uint32_t>(own_parent.data(), static_cast<std::uint32_t>(n - 2));
  std::string far_name(4, '\0');
  // Pool 5, offset 65,536: the first offset past the end of a pool of 64 KiB.
  put_le<std::uint32_t>(far_name.data(), (5u << kStringRefOffsetBits) | (64u << 10));
  // The UTF-8 row hits the tenth byte before the records. That is inside the last pool, which ends
  // with the 15 bytes of "after-the-order".
  const std::pair<const char*, std::string> cases[] = {
      {"parent is its own id", damaged(records + (n - 2) * kDiskRecordBytes + disk_record::parent, own_parent)},
      {"name outside its pool", damaged(records + (n - 3) * kDiskRecordBytes + disk_record::name_ref, far_name)},
      {"pool bytes not UTF-8", damaged(records - 10, "\xFF")},
  };
  for (const auto& [what, bytes] : cases) {
    testing::write_bytes(path, bytes);
    auto r = load_index_file(path, nullptr);
    ASSERT_FALSE(r) << what;
    EXPECT_TRUE(r.error().is_bad_index()) << what << ": " << r.error().message();
  }
}

TEST(IndexFile, ProgressOfSaveAndLoad) {
  IndexTempDir dir;
  IndexStore s = testing::shaped_store();
  auto progress = new_index_progress();
  ASSERT_TRUE(save_index_file(s, dir / "index.bin", progress.get()));
  EXPECT_EQ(progress->total.load(), index_file_size(s));
  // On success `done` has to arrive exactly at `total`, both counted in bytes of the file; the
  // load below keeps to the same rule.
  EXPECT_EQ(progress->done.load(), index_file_size(s));

  auto load = new_index_progress();
  ASSERT_TRUE(load_index_file(dir / "index.bin", load.get()));
  EXPECT_EQ(load->total.load(), index_file_size(s));
  EXPECT_EQ(load->done.load(), index_file_size(s));
  EXPECT_EQ(load->phase.load(), 1u);
}

TEST(IndexFile, SaveCreatesMissingFolders) {
  IndexTempDir dir;
  IndexStore s = testing::shaped_store();
  const std::string path = dir / "a/b/c/index.bin";
  ASSERT_TRUE(save_index_file(s, path, nullptr));
  EXPECT_TRUE(load_index_file(path, nullptr));
}

TEST(IndexFile, StopCancelsASaveAndLeavesNoTemporary) {
  IndexTempDir dir;
  IndexStore old = testing::shaped_store();
  ASSERT_TRUE(save_index_file(old, dir / "index.bin", nullptr));
  const std::string before = testing::read_bytes(dir / "index.bin");

  IndexStore s = testing::shaped_store();
  // The extra entry makes this store's file differ from the old one, so an overwrite would show in
  // the byte comparison.
  s.insert_entry_next("new", 0, false, 0, 0);
  auto progress = new_index_progress();
  // Set before the save starts, so the writer has to notice it by itself; nothing else interrupts
  // it.
  progress->stop.store(true);
  auto r = save_index_file(s, dir / "index.bin", progress.get());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is_cancelled());
  EXPECT_EQ(testing::read_bytes(dir / "index.bin"), before);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"index.bin"}));
}

TEST(IndexFile, StopCancelsALoad) {
  IndexTempDir dir;
  ASSERT_TRUE(save_index_file(testing::shaped_store(), dir / "index.bin", nullptr));
  auto progress = new_index_progress();
  progress->stop.store(true);
  auto r = load_index_file(dir / "index.bin", progress.get());
  ASSERT_FALSE(r);
  // A stopped load reports cancellation rather than a bad file, so the caller can tell a user's
  // stop from damage.
  EXPECT_TRUE(r.error().is_cancelled());
}

TEST(IndexFile, FailedRenameLeavesNoTemporaryAndTheOldFile) {
  IndexTempDir dir;
  // A file cannot be renamed over a folder, so the save gets as far as its last step and fails
  // there, with the temporary already written.
  testing::make_blocking_folder(dir / "index.bin");
  auto r = save_index_file(testing::shaped_store(), dir / "index.bin", nullptr);
  ASSERT_FALSE(r);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"index.bin"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "index.bin"));
}

// Pins the fault where a write failing half way (a full disk) left a partial
// index.tmp<pid> behind.
TEST(IndexFile, WriteFailureHalfWayLeavesNoTemporary) {
  IndexTempDir dir;
  IndexStore s;
  // 100,000 records of 34 bytes take 3.4 MB before any names, well beyond the 1 MiB limit set
  // below. The failure thus comes in the middle of the writing.
  for (int i = 0; i < 100000; ++i) s.insert_entry_next("file-" + std::to_string(i), kNoEntry, false, 0, 0);
  ASSERT_GT(index_file_size(s), 2u << 20);

  // A file size limit stands in for a full disk: writes past 1 MiB fail.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process when a write crosses the limit. Ignored, it lets the write
  // fail with an error that the save can handle.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be put
  // back without privileges.
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = save_index_file(s, dir / "index.bin", nullptr);
  // Limit and handler are restored before the first assertion. A failing ASSERT leaves the test at
  // once and would otherwise pass the 1 MiB limit on to later tests in this process.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(r);
  EXPECT_TRUE(dir.names().empty()) << "left: " << (dir.names().empty() ? "" : dir.names()[0]);
}

TEST(IndexFile, StaleTemporaryIsReplacedAndALinkThereIsNotFollowed) {
  IndexTempDir dir;
  const std::string temp = index_temp_path(dir / "index.bin");
  testing::write_bytes(dir / "victim", "keep me");
  // A save that opened this path and wrote through the link would overwrite "victim".
  std::filesystem::create_symlink(dir / "victim", temp);
  ASSERT_TRUE(save_index_file(testing::shaped_store(), dir / "index.bin", nullptr));
  EXPECT_EQ(testing::read_bytes(dir / "victim"), "keep me");
  EXPECT_FALSE(testing::exists(temp));
  EXPECT_TRUE(load_index_file(dir / "index.bin", nullptr));

  // The second round puts a plain leftover file at the same path; it must neither block the save
  // nor remain afterwards.
  testing::write_bytes(temp, "stale bytes from a crashed run");
  ASSERT_TRUE(save_index_file(testing::shaped_store(), dir / "index.bin", nullptr));
  EXPECT_FALSE(testing::exists(temp));
}

TEST(IndexFile, MissingFileGivesTheOpenError) {
  IndexTempDir dir;
  auto r = load_index_file(dir / "index.bin", nullptr);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), IoErrorKind::not_found);
}

TEST(IndexFile, AFolderInPlaceOfTheFileGivesTheReadError) {
  IndexTempDir dir;
  std::filesystem::create_directory(dir / "index.bin");
  auto r = load_index_file(dir / "index.bin", nullptr);
  ASSERT_FALSE(r);
  // A folder says nothing about the contents of an index, so the system's error has to come
  // through instead of "bad index".
  EXPECT_FALSE(r.error().is_bad_index()) << r.error().message();
}

// The writer runs under the index's read lock: a pause must not make it sleep
// there (the save job waits out pauses before it takes the lock).
TEST(IndexFile, APausedRecordDoesNotHoldUpTheWriter) {
  IndexTempDir dir;
  auto progress = new_index_progress();
  // Nothing clears this flag during the test, so a writer that honoured it would never finish.
  progress->paused->store(true);
  auto save = std::async(std::launch::async, [&] {
    return save_index_file(testing::shaped_store(), dir / "index.bin", progress.get());
  });
  // The 20 seconds are an upper bound, not a delay: wait_for returns as soon as the save is done.
  ASSERT_EQ(save.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(save.get());
}

TEST(IndexFile, WhatIsNoRegularFileIsRefusedAtOnce) {
  // A FIFO without a writer would hang a blocking open for good, and a link
  // to /dev/zero would be read until memory runs out.
  IndexTempDir dir;
  const std::string fifo = dir / "fifo.bin";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.bin");
  std::filesystem::create_symlink(fifo, dir / "fifo-link.bin");
  // The list has a FIFO and a device, both directly and through links. The kind of file must
  // therefore be judged on what the link leads to.
  for (const std::string& path : {fifo, dir / "zero.bin", dir / "fifo-link.bin", std::string("/dev/null")}) {
    auto load = std::async(std::launch::async, [&] { return load_index_file(path, nullptr); });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Release a hung open so that the test can fail rather than hang.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      // O_NONBLOCK makes the open fail with -1 when no reader is waiting, instead of blocking in
      // its turn. A successful open releases the waiting reader, and the close then gives it end
      // of file.
      if (fd >= 0) ::close(fd);
      ADD_FAILURE() << path << " blocked";
    }
    auto r = load.get();
    ASSERT_FALSE(r) << path;
    // /dev/null would read as an empty file and /dev/zero as endless zeros. The error names the
    // kind of file, which shows that the refusal does not come from the contents.
    EXPECT_EQ(r.error().kind(), IoErrorKind::invalid_data) << path;
    EXPECT_EQ(r.error().message(), kNotRegularFile) << path;
  }
}

TEST(IndexFile, StaleTemporaryOfAnEndedRunIsRemoved) {
  // A run killed while saving leaves index.tmp<its pid>; later runs have other
  // pids, so without a sweep each such file would stay forever.
  const pid_t child = testing::ended_process_id();
  IndexTempDir dir;
  const std::string dead = dir / fmt::format("index.tmp{}", static_cast<long>(child));
  // The parent of the test process is alive while the test runs, so its pid stands for another
  // running instance.
  const std::string living = dir / fmt::format("index.tmp{}", static_cast<long>(getppid()));
  // What follows "index.tmp" is not a number, so the name holds no pid to look up.
  const std::string other = dir / "index.tmpx1";
  for (const std::string& f : {dead, living, other}) testing::write_bytes(f, "partial");
  ASSERT_TRUE(save_index_file(testing::shaped_store(), dir / "index.bin", nullptr));
  EXPECT_FALSE(testing::exists(dead)) << "the temporary of a run that ended";
  EXPECT_TRUE(testing::exists(living)) << "a running process may still be writing its own";
  EXPECT_TRUE(testing::exists(other)) << "not a temporary of ours";
  EXPECT_FALSE(testing::exists(index_temp_path(dir / "index.bin")));
}

TEST(IndexFile, NamesLoweredTheOldWayAreLoweredAgain) {
  // Earlier versions lowered a word-final capital sigma to ς and kept ς as it
  // was. Their files hold those forms and a name order sorted by them; a load
  // must give the current forms (every sigma σ) and an order that fits them.
  struct Name {
    // `old_lower` is the lower-cased text written to the file, not what the current rules would
    // give.
    std::string name, old_lower;
    bool folder;
  };
  const std::vector<Name> names = {
      {"/", "/", true},
      {"ΟΔΟΣ", "οδος", true},            // becomes οδοσ
      {"ΟΔΟΣ.txt", "οδοσ.txt", false},   // already the current form
      {"οδος.md", "οδος.md", false},     // its own lower form once, now οδοσ.md
      {"οδοσα", "οδοσα", false},         // sorted between the two forms
      {"ΣΑΣ ΦΩΣ", "σας φως", false},
      {"abc", "abc", false},
      {"ςb", "ςb", false},               // before σa in the old order, after it now
      {"σa", "σa", false},
  };
  // Texts and records are built side by side. There is one pool with index 0, so a reference is
  // simply the offset of the text in `pool`.
  std::string pool;
  std::string records;
  for (std::size_t id = 0; id < names.size(); ++id) {
    const Name& n = names[id];
    const auto name_ref = static_cast<std::uint32_t>(pool.size());
    pool += n.name;
    std::uint32_t lower_ref = name_ref;
    // Where both forms are equal the text is stored once and both references point to it, so
    // replacing a lower-cased form must not alter the name that shares its bytes.
    if (n.old_lower != n.name) {
      lower_ref = static_cast<std::uint32_t>(pool.size());
      pool += n.old_lower;
    }
    // One record is 4 + 4 + 2 + 2 + 1 + 4 + 8 + 8 + 1 = 34 bytes, written field by field without
    // padding.
    append_le<std::uint32_t>(records, name_ref);
    append_le<std::uint32_t>(records, lower_ref);
    append_le<std::uint16_t>(records, static_cast<std::uint16_t>(n.name.size()));
    append_le<std::uint16_t>(records, static_cast<std::uint16_t>(n.old_lower.size()));
    records.push_back(n.folder ? 1 : 0);
    // Entry 0, "/", is the only root and all the others are its children; the fresh store below is
    // built the same way.
    append_le<std::uint32_t>(records, id == 0 ? 0xFFFFFFFFu : 0u);
    append_le<std::uint64_t>(records, 1);
    append_le<std::int64_t>(records, 1);
    records.push_back(0);
  }
  // The order the old forms gave: by old lower-cased bytes, then name bytes.
  std::vector<std::uint32_t> order(names.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    // In UTF-8 ς is CF 82 and σ is CF 83, so "ςb" sorts before "σa" here. Once both begin with σ,
    // "σa" comes first, and the stored order no longer fits.
    return std::tie(names[a].old_lower, names[a].name) < std::tie(names[b].old_lower, names[b].name);
  });
  std::string file = "IFX4";
  append_le<std::uint64_t>(file, names.size());
  append_le<std::uint64_t>(file, 1);
  append_le<std::uint64_t>(file, pool.size());
  file += pool;
  file += records;
  // sorted_until equals the number of names, so the file claims a complete order. By its own
  // stored forms that claim is true; only the new lower-casing makes the order wrong.
  append_le<std::uint64_t>(file, names.size());
  append_le<std::uint64_t>(file, order.size());
  for (std::uint32_t id : order) append_le<std::uint32_t>(file, id);

  auto loaded = load_index_bytes(file);
  ASSERT_TRUE(loaded) << loaded.error().message();
  const IndexStore& s = *loaded;
  // Listed by id, in the sequence of `names`, not in sorted order.
  const std::vector<std::string> want = {"/", "οδοσ", "οδοσ.txt", "οδοσ.md", "οδοσα", "σασ φωσ", "abc", "σb", "σa"};
  for (EntryId id = 0; id < s.entry_total(); ++id) EXPECT_EQ(s.lower_name(id), want[id]) << id;
  // The name order fits the new forms: the one a fresh build gives.
  IndexStore fresh;
  for (const Name& n : names)
    fresh.insert_entry_next(n.name, n.name == "/" ? kNoEntry : 0, n.folder, 1, 1);
  refresh_name_order(fresh);
  // Equality with a fresh build is a stricter test than being sorted, since it also fixes how ties
  // are broken.
  EXPECT_EQ(s.name_order(), fresh.name_order());
  EXPECT_EQ(s.sorted_until(), names.size());

  // Saved again, the file holds the new forms and loads unchanged.
  IndexTempDir dir;
  IndexStore again = round_trip(s, dir / "index.bin");
  // Once the lower-cased names are current, another load has nothing left to change: names, order
  // and counters all stay the same.
  testing::expect_same_store(s, again);
}

TEST(IndexFile, ExtensionReplacement) {
  struct Case {
    const char* path;
    const char* ext;
    const char* want;
  };
  // Only the last dot of the last component starts an extension: the dot in "/d.x/index" belongs
  // to a folder, and the leading dot of ".bin" is part of the name. In both cases the new
  // extension is appended rather than swapped in. The new extension may contain a dot itself, as
  // "key.pending" does.
  const Case cases[] = {
      {"/d/index.bin", "key", "/d/index.key"},
      {"/d/index.bin", "key.pending", "/d/index.key.pending"},
      {"index.bin", "tmp12", "index.tmp12"},
      {"/d/index", "key", "/d/index.key"},
      {"/d.x/index", "key", "/d.x/index.key"},
      {"/d/.bin", "key", "/d/.bin.key"},
      {"/d/a.b.c", "key", "/d/a.b.key"},
  };
  for (const Case& c : cases) EXPECT_EQ(replace_extension(c.path, c.ext), c.want) << c.path;
}

}  // namespace
}  // namespace nv
