/*
 * Runs list_archives_into_index on small in-memory indexes whose compressed files exist only as
 * entries, with a lister lambda in place of the real reader. The lambdas count calls, look at the
 * index or raise flags while a run is going on, which shows when a batch is read and when it is
 * merged. Results are read back as sets of full paths and from the counters in the progress
 * object. The last tests write real zip and tar files and let a scan call the listing itself.
 */
#include "core/jobs/archive_index.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "core/archive/archive_fixtures.h"
#include "core/archive/archive_kind.h"
#include "core/index/entry_names.h"
#include "core/scan/scan.h"
#include "core/scan/scan_test_support.h"
#include "support/temp_dir.h"

namespace nv {
namespace {

using namespace std::chrono_literals;

// An index of one folder "/data" holding `count` compressed files
// "a<i>.zip" (and a text file, never a candidate).
SharedIndex index_with_archives(std::size_t count) {
  // The folder goes in first because its id is the parent of the rest. The index ends up with
  // count + 2 live entries, the base for the counts checked below.
  IndexStore s;
  const EntryId root = s.insert_entry_next("/data", kNoEntry, true, 0, kMissingTime);
  s.insert_entry_next("notes.txt", root, false, 10, 1);
  for (std::size_t i = 0; i < count; ++i) s.insert_entry_next("a" + std::to_string(i) + ".zip", root, false, 100, 1);
  return make_shared_index(std::move(s));
}

// The switch has to be set by hand: a default ExclusionMatcher leaves compressed files unread, as
// OffReadsNothing checks.
ExclusionMatcher archives_on() {
  ExclusionMatcher m;
  m.index_archives = true;
  return m;
}

// A listing of `n` members "m<j>.txt".
ArchiveListing members(std::size_t n, bool truncated = false) {
  ArchiveListing l;
  // One path component per member, so merging a listing adds exactly one entry per member and no
  // folders between. The name length grows with j: "m9.txt" has 6 bytes, "m10.txt" has 7.
  for (std::size_t j = 0; j < n; ++j) l.members.push_back({{"m" + std::to_string(j) + ".txt"}, 1, 1, false});
  l.truncated = truncated;
  return l;
}

// Walks the ids up to entry_total and skips the dead ones, since a removed entry keeps its id. The
// filter may match anywhere in the path, and the empty default matches every path.
std::set<std::string> paths_below(const SharedIndex& index, const std::string& suffix_filter = "") {
  std::set<std::string> out;
  auto s = index->read();
  for (EntryId id = 0; id < s->entry_total(); ++id)
    if (s->record(id).live()) {
      std::string p = entry_path(*s, id);
      if (p.find(suffix_filter) != std::string::npos) out.insert(p);
    }
  return out;
}

TEST(ListArchivesIntoIndex, OffReadsNothing) {
  SharedIndex index = index_with_archives(3);
  auto progress = new_index_progress();
  int calls = 0;
  ArchiveIndexOptions o;
  o.lister = [&](const std::string&, const ArchiveLimits&) -> ArchiveResult {
    ++calls;
    return members(1);
  };
  EXPECT_EQ(list_archives_into_index(index, *progress, ExclusionMatcher{}, o), 0u);
  EXPECT_EQ(calls, 0);
  // With the switch off the run ends before it sets a phase; a run that lists files leaves 5 here.
  EXPECT_EQ(progress->phase.load(), 0u);
}

// The lister groups its calls by the live count it sees. A batch is merged only after its files
// are read, so the 32 calls of one batch see the same number. With one member per file the counts
// are 72, then 72 + 32 = 104, then 136 for the last 6 files.
TEST(ListArchivesIntoIndex, SeventyCandidatesMakeBatchesOf32And32And6) {
  SharedIndex index = index_with_archives(70);
  auto progress = new_index_progress();
  std::mutex mu;
  std::map<std::uint64_t, int> calls_by_live_count;  // entries already merged when a file was read
  ArchiveIndexOptions o;
  o.lister = [&](const std::string& path, const ArchiveLimits& limits) -> ArchiveResult {
    EXPECT_EQ(limits.max_members, 200000u);
    EXPECT_EQ(path.rfind("/data/a", 0), 0u) << path;
    const std::uint64_t live = index->read()->live_count();
    // The lister may be called from several pool threads at once, so the map is changed under a
    // lock.
    std::lock_guard lock(mu);
    ++calls_by_live_count[live];
    return members(1);
  };
  const std::uint64_t changes = list_archives_into_index(index, *progress, archives_on(), o);
  EXPECT_EQ(changes, 70u);
  const std::uint64_t base = 72;  // the folder, notes.txt and the 70 files
  EXPECT_EQ(calls_by_live_count, (std::map<std::uint64_t, int>{{base, 32}, {base + 32, 32}, {base + 64, 6}}));
  EXPECT_EQ(progress->phase.load(), 5u);
  EXPECT_EQ(progress->total.load(), 70u);
  EXPECT_EQ(progress->done.load(), 70u);
  EXPECT_EQ(progress->count.load(), base + 70);
  // a69.zip is the last candidate and falls into the batch of 6, so this also shows that a short
  // last batch is merged.
  EXPECT_TRUE(paths_below(index).count("/data/a69.zip/m0.txt"));
}

// Five files with five outcomes: a0 and a1 fail, a2 is empty, a3 is cut short and a4 lists
// normally. A file without children stays a candidate, so the second run asks for a0, a1 and a2,
// but not for a3, whose cut listing did leave children.
TEST(ListArchivesIntoIndex, FailuresAreCountedAndTriedAgainNextRun) {
  SharedIndex index = index_with_archives(5);
  auto progress = new_index_progress();
  std::vector<std::string> asked;
  bool second_run = false;
  ArchiveIndexOptions o;
  o.processors = 1;  // one thread: `asked` needs no lock
  o.lister = [&](const std::string& path, const ArchiveLimits&) -> ArchiveResult {
    asked.push_back(path.substr(path.rfind('/') + 1));
    if (path.ends_with("a0.zip") && !second_run) return std::unexpected(ArchiveError::of(ArchiveErrorKind::TooLarge));
    if (path.ends_with("a1.zip") && !second_run) return std::unexpected(ArchiveError::message("truncated"));
    if (path.ends_with("a2.zip")) return members(0);  // empty: gets no children either
    if (path.ends_with("a3.zip")) return members(2, /*truncated=*/true);
    return members(1);
  };
  list_archives_into_index(index, *progress, archives_on(), o);
  EXPECT_EQ(progress->archives_failed.load(), 2u);
  EXPECT_EQ(progress->archives_cut.load(), 1u);
  EXPECT_EQ(paths_below(index, "/data/a0.zip/").size(), 0u);

  asked.clear();
  second_run = true;
  list_archives_into_index(index, *progress, archives_on(), o);
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"a0.zip", "a1.zip", "a2.zip"})) << "listed files are not read again";
  // The second run gets the same progress object and has no failure of its own, so the sum is 2 +
  // 0. A run that reset the counter would leave 0.
  EXPECT_EQ(progress->archives_failed.load(), 2u) << "counts add up over the job";
  EXPECT_EQ(paths_below(index, "/data/a0.zip/").size(), 1u);
}

// Only outer.zip qualifies in the first run: listed.tar already has a child, folder.zip is a
// folder and remote.zip lies below an sftp root. In the second run outer.zip has children too, and
// nested.zip lies inside it, so nothing is left to ask for.
TEST(ListArchivesIntoIndex, CandidatesLeaveOutNestedServerAndListedFiles) {
  IndexStore s;
  const EntryId root = s.insert_entry_next("/data", kNoEntry, true, 0, kMissingTime);
  s.insert_entry_next("outer.zip", root, false, 1, 1);
  const EntryId listed = s.insert_entry_next("listed.tar", root, false, 1, 1);
  s.insert_entry_next("old.txt", listed, false, 1, 1);
  s.insert_entry_next("folder.zip", root, true, 0, 1);  // a folder with a compressed-file name
  const EntryId server = s.insert_entry_next("sftp://host/share", kNoEntry, true, 0, kMissingTime);
  s.insert_entry_next("remote.zip", server, false, 1, 1);
  SharedIndex index = make_shared_index(std::move(s));

  auto progress = new_index_progress();
  std::vector<std::string> asked;
  ArchiveIndexOptions o;
  o.processors = 1;
  o.lister = [&](const std::string& path, const ArchiveLimits&) -> ArchiveResult {
    asked.push_back(path);
    ArchiveListing l;
    // The listing names only the nested file. The merge has to create the folder "inner" itself
    // for the path checked below to exist.
    l.members.push_back({{"inner", "nested.zip"}, 5, 1, false});
    return l;
  };
  list_archives_into_index(index, *progress, archives_on(), o);
  EXPECT_EQ(asked, std::vector<std::string>{"/data/outer.zip"});
  EXPECT_TRUE(paths_below(index).count("/data/outer.zip/inner/nested.zip"));
  asked.clear();
  list_archives_into_index(index, *progress, archives_on(), o);
  EXPECT_TRUE(asked.empty()) << "a compressed file inside another is never listed";
}

// Sets the limit between what the first and the second batch need, both measured here, so the test
// does not hang on absolute sizes.
TEST(ListArchivesIntoIndex, MemoryLimitStopsBetweenBatches) {
  const std::size_t per_file = 2000;
  ArchiveIndexOptions o;
  o.lister = [&](const std::string&, const ArchiveLimits&) -> ArchiveResult { return members(per_file); };
  std::uint64_t name_bytes = 0;
  for (const auto& m : members(per_file).members) name_bytes += m.components.back().size();
  // Upper bounds for one batch of 32 files: m is 32 * 2000 = 64,000 members, and n is their name
  // bytes, 32 * 16,890 = 540,480.
  const std::uint64_t m = 32 * per_file, n = 32 * name_bytes;

  // What the test of each batch will weigh: before the first batch, and after
  // it (measured on a twin index that merged one batch).
  SharedIndex probe = index_with_archives(32);
  // The weights have to agree with those the run uses before a batch. If they change there and not
  // here, the limit below may no longer fall between the two batches.
  const std::uint64_t need_first = [&] {
    auto s = probe->read();
    return s->index_memory_estimate() + 2 * n + 66 * m + 24 * s->entry_total();
  }();
  auto probe_progress = new_index_progress();
  list_archives_into_index(probe, *probe_progress, archives_on(), o);
  const std::uint64_t need_second = [&] {
    auto s = probe->read();
    return s->index_memory_estimate() + 2 * n + 66 * m + 24 * s->entry_total();
  }();
  ASSERT_LT(need_first, need_second);

  SharedIndex index = index_with_archives(64);
  auto progress = new_index_progress();
  // Below 512 MiB the budget is half the limit.
  const std::uint64_t budget = need_first + (need_second - need_first) / 2;
  // Doubling the budget gives the right limit only as long as the half rule applies.
  ASSERT_LT(2 * budget, 512ull << 20);
  progress->memory_limit = 2 * budget;
  list_archives_into_index(index, *progress, archives_on(), o);
  EXPECT_TRUE(progress->memory_limit_reached.load());
  // a31.zip is the last file of the first batch and a32.zip the first of the second, so these two
  // checks sit right at the border.
  EXPECT_EQ(paths_below(index, "/data/a31.zip/").size(), per_file) << "the first batch stays";
  EXPECT_EQ(paths_below(index, "/data/a32.zip/").size(), 0u) << "the second is not merged";
}

TEST(ListArchivesIntoIndex, PausedJobReadsNothingUntilResumedOrEnded) {
  for (bool resume : {true, false}) {
    SharedIndex index = index_with_archives(3);
    auto progress = new_index_progress();
    progress->paused->store(true);
    std::atomic<int> calls{0};
    ArchiveIndexOptions o;
    o.lister = [&](const std::string&, const ArchiveLimits&) -> ArchiveResult {
      ++calls;
      return members(1);
    };
    // The listing call blocks its thread while the job is paused, so a second thread has to change
    // the flags. The wait gives a run that ignores the pause time to call the lister and be
    // caught.
    std::thread control([&] {
      std::this_thread::sleep_for(150ms);
      EXPECT_EQ(calls.load(), 0) << "nothing is read while paused";
      if (resume)
        progress->paused->store(false);
      else
        progress->end_scan = true;
    });
    list_archives_into_index(index, *progress, archives_on(), o);
    // Joined before the flags and counters the thread uses go out of scope.
    control.join();
    EXPECT_EQ(calls.load(), resume ? 3 : 0) << (resume ? "resumed" : "ended while paused");
  }
}

// The first lister call raises the flag in the middle of the first batch. How many more files are
// read after that depends on the threads, so the end_scan branch compares the merged members with
// the calls made, one member each, and not with a fixed number.
TEST(ListArchivesIntoIndex, StopDiscardsTheRunningBatchAndEndScanKeepsIt) {
  for (bool stop : {true, false}) {
    SharedIndex index = index_with_archives(40);
    auto progress = new_index_progress();
    std::atomic<int> calls{0};
    ArchiveIndexOptions o;
    o.lister = [&](const std::string&, const ArchiveLimits&) -> ArchiveResult {
      if (++calls == 1) (stop ? progress->stop : progress->end_scan) = true;
      return members(1);
    };
    const std::uint64_t changes = list_archives_into_index(index, *progress, archives_on(), o);
    // The slash in the filter leaves out the compressed files themselves and keeps only what lies
    // inside them.
    const std::size_t merged = paths_below(index, ".zip/").size();
    if (stop) {
      EXPECT_EQ(changes, 0u);
      EXPECT_EQ(merged, 0u) << "a stop discards the batch";
    } else {
      EXPECT_EQ(merged, static_cast<std::size_t>(calls.load())) << "end_scan merges the batch";
      EXPECT_LE(calls.load(), 32) << "and reads no further batch";
    }
    EXPECT_EQ(progress->archives_failed.load(), 0u);
  }
}

TEST(ListArchivesIntoIndex, PoolTakesOneToFourThreads) {
  for (auto [processors, most] : {std::pair{1u, 1}, std::pair{16u, 4}}) {
    SharedIndex index = index_with_archives(32);
    auto progress = new_index_progress();
    std::atomic<int> running{0}, peak{0};
    ArchiveIndexOptions o;
    o.processors = processors;
    o.lister = [&](const std::string&, const ArchiveLimits&) -> ArchiveResult {
      const int now = ++running;
      // Raises peak to now unless it is already as high. A failed exchange loads the current peak
      // into seen, so the loop ends when another thread has stored an equal or higher value.
      for (int seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
      }
      // Keeps the calls overlapping, so that a pool with too many threads would show in peak.
      std::this_thread::sleep_for(10ms);
      --running;
      return members(1);
    };
    list_archives_into_index(index, *progress, archives_on(), o);
    EXPECT_LE(peak.load(), most) << processors << " processors";
    EXPECT_GE(peak.load(), 1);
  }
}

// A scan of `dir` with compressed files listed.
SharedIndex scan_with_archives(const nv::testing::TempDir& dir) {
  SharedIndex index = make_shared_index();
  ScanJob job = nv::testing::scan_job(index, {dir.path()});
  job.matcher.index_archives = true;
  // No options are passed on, so the default lister reads the real files from disk.
  job.list_archives = [](const SharedIndex& i, IndexProgress& p, const ExclusionMatcher& m) {
    list_archives_into_index(i, p, m);
  };
  run_scan(job);
  return index;
}

TEST(ListArchivesIntoIndex, ScanListsRealCompressedFiles) {
  nv::testing::TempDir dir("nvfind-archive-scan");
  nv::testing::write_zip(dir.path(), dir / "x.zip", {{"docs/", ""}, {"docs/a.txt", "hello"}, {".hidden", "h"}});
  SharedIndex index = scan_with_archives(dir);
  const auto paths = paths_below(index, "x.zip/");
  EXPECT_TRUE(paths.count(dir.path() + "/x.zip/docs/a.txt"));
  EXPECT_TRUE(paths.count(dir.path() + "/x.zip/docs"));
  EXPECT_EQ(index->read()->archive_folder_count(), 1u) << "docs is a folder inside a compressed file";
}

// Scans `dir` with compressed files listed; gives every live entry below
// `archive` (its path) with whether the index tells it lies inside that file.
std::map<std::string, bool> scan_members_below(const nv::testing::TempDir& dir, const std::string& archive) {
  SharedIndex index = scan_with_archives(dir);
  std::map<std::string, bool> out;
  auto s = index->read();
  for (EntryId id = 0; id < s->entry_total(); ++id) {
    if (!s->record(id).live()) continue;
    const std::string p = entry_path(*s, id);
    // The added slash leaves out the archive entry itself and any sibling whose name merely starts
    // the same way.
    if (!p.starts_with(archive + "/")) continue;
    auto loc = archive_member_location(*s, id);
    out[p.substr(archive.size() + 1)] = loc.has_value() && loc->archive_path == archive;
  }
  return out;
}

// A tar can hold a file "a" and also "a/b.txt" below it, which no folder on disk can. The file
// stays and the member below it is dropped, while "c", which has no tar entry of its own, is
// created for "c/d.txt".
TEST(ListArchivesIntoIndex, MemberBelowAFileMemberIsNeverTakenForALocalFile) {
  nv::testing::TempDir dir("nvfind-archive-file-parent");
  nv::testing::write_with_library(dir / "x.tar", nv::testing::WriteAs::Tar,
                                  {{"a", "file a"}, {"a/b.txt", "below a file"}, {"c/d.txt", "d"}});
  const auto members = scan_members_below(dir, dir / "x.tar");
  EXPECT_EQ(members, (std::map<std::string, bool>{{"a", true}, {"c", true}, {"c/d.txt", true}}));
}

TEST(ListArchivesIntoIndex, MembersDeeperThanTheIndexCanTellAreLeftOut) {
  nv::testing::TempDir dir("nvfind-archive-deep");
  // Builds a path of exactly `names` components: deep(3) is "d/d/f3.txt".
  auto deep = [](std::size_t names) {
    std::string p;
    for (std::size_t i = 1; i < names; ++i) p += "d/";
    return p + "f" + std::to_string(names) + ".txt";
  };
  nv::testing::write_with_library(dir / "x.tar", nv::testing::WriteAs::Tar,
                                  {{deep(kMaxMemberDepth), "deepest kept"}, {deep(kMaxMemberDepth + 1), "too deep"}});
  const auto members = scan_members_below(dir, dir / "x.tar");
  // The kept path gives kMaxMemberDepth - 1 folders and one file. The member left out would have
  // needed one more folder "d", so the exact size also shows that no such folder is left behind.
  ASSERT_EQ(members.size(), kMaxMemberDepth) << "the folders d/... and the deepest member kept";
  EXPECT_TRUE(members.count(deep(kMaxMemberDepth)));
  EXPECT_FALSE(members.count(deep(kMaxMemberDepth + 1)));
  for (const auto& [path, inside] : members) EXPECT_TRUE(inside) << path.size() << " bytes deep";
}

}  // namespace
}  // namespace nv
