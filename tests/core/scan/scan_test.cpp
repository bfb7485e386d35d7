/*
 * Runs run_scan over real temporary trees and compares the resulting index with the disk. A
 * ScanJob carries the sources, matcher, storage and callbacks; the tests replace the lister, the
 * server indexer or the storage to record calls or to inject failures. Many cases scan once,
 * change the tree and scan again, because a rescan has to keep the ids of entries that are still
 * there. Others check the order of a run: a first save of an empty index, the standard folders,
 * the roots with a save after each target, then the servers.
 */
#include "core/scan/scan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/index/entry_names.h"
#include "core/index/entry_walks.h"
#include "core/rules/rule_pattern.h"
#include "core/scan/deep_tree.h"
#include "core/scan/scan_fixtures.h"
#include "core/scan/scan_test_support.h"

namespace nv {
namespace {

using testing::disk_rows;
using testing::index_rows;
using testing::make_dir;
using testing::make_file;
using testing::make_link;
using testing::RecordingStorage;
using testing::ScanTempDir;
using testing::scan_job;
using testing::set_mtime;

// A small tree with most kinds of entries.
void make_tree(const ScanTempDir& tmp) {
  // Covers names, times and links that are easy to get wrong. Entries are made before the times of
  // their folders are set, because creating a child changes the time of its folder.
  make_dir(tmp / "docs");
  make_file(tmp / "docs/report.PDF", 1000);
  make_file(tmp / "docs/Notes.txt", 12);
  make_file(tmp / "docs/NOTES.txt", 13);  // differs only in letter case: an entry of its own
  make_dir(tmp / "docs/deep");
  make_dir(tmp / "docs/deep/er");
  make_file(tmp / "docs/deep/er/leaf", 5);
  set_mtime(tmp / "docs/deep/er/leaf", -3600);
  make_dir(tmp / "empty");
  // Before 1970 with a fraction: whole seconds toward zero, -1 and not -2.
  make_dir(tmp / "old");
  make_file(tmp / "old/photo", 7);
  // -2 seconds plus half a second is -1.5, which is stored as -1 when cut toward zero; rounding
  // down would give -2.
  set_mtime(tmp / "old/photo", -2, 500000000);
  // Has to come after photo is created, or that creation would replace this time with the present
  // one.
  set_mtime(tmp / "old", -2, 500000000);
  make_file(tmp / "top.bin", 1 << 20);
  // The byte FF never occurs in valid UTF-8, so this name cannot go into the index byte for byte.
  make_file(tmp / "bad\xff name", 1);
  // 255 bytes is the longest file name that the usual Linux file systems accept.
  make_file(tmp / std::string(255, 'L'), 2);
  make_link("docs", tmp / "docs-link");
  make_link(tmp.path(), tmp / "docs/loop");  // would loop forever if followed
}

// Tries the ids in ascending order and gives the first live entry with this path, or kNoEntry.
// Removed entries keep their id but are passed over. The path is compared with the indexed text,
// so a name with invalid UTF-8 has to be asked for in its replaced form.
EntryId find_id(const IndexStore& s, const std::string& path) {
  for (EntryId id = 0; id < s.entry_total(); ++id)
    if (s.record(id).live() && entry_path(s, id) == path) return id;
  return kNoEntry;
}

TEST(Scan, IndexHoldsExactlyWhatIsOnDisk) {
  ScanTempDir tmp;
  make_tree(tmp);
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path()});
  run_scan(job);

  auto r = index->read();
  EXPECT_EQ(index_rows(*r), disk_rows(tmp.path()));
  // This also fails when both files are missing, since both ids would then be kNoEntry.
  EXPECT_NE(find_id(*r, tmp / "docs/NOTES.txt"), find_id(*r, tmp / "docs/Notes.txt"));
  EXPECT_EQ(std::int64_t{r->record(find_id(*r, tmp / "old")).mtime}, -1);
  EXPECT_EQ(std::int64_t{r->record(find_id(*r, tmp / "old/photo")).mtime}, -1);
  EXPECT_EQ(r->roots().size(), 1u);
  EXPECT_EQ(entry_name(*r, r->roots()[0]), tmp.path());
  // The name order covers everything, and count is the live total.
  EXPECT_EQ(r->sorted_until(), r->entry_total());
  // Equal sizes show that the order holds no removed entries.
  EXPECT_EQ(r->name_order().size(), r->live_count());
  EXPECT_EQ(job.progress->count.load(), r->live_count());
  EXPECT_EQ(job.progress->problem_count.load(), 0u);
  EXPECT_EQ(job.progress->completed_sources.get(), std::vector<std::string>{tmp.path()});
  EXPECT_EQ(job.progress->phase.load(), 2u);
}

TEST(Scan, RescanOfAnUnchangedTreeChangesNothing) {
  ScanTempDir tmp;
  make_tree(tmp);
  // Two names that differ only in bytes that are not UTF-8 become one text.
  make_file(tmp / "twin\xfe", 1);
  // Both twins end up with the same indexed name, so a rescan has to pair two listed files with
  // two entries one to one. Matching by name alone could give both rows to one entry and replace
  // the other.
  make_file(tmp / "twin\xff", 2);
  // A folder and a file that share one indexed name: the kind has to take part in the matching as
  // well.
  make_dir(tmp / "pair\xfe");
  make_file(tmp / "pair\xff", 3);

  SharedIndex index = make_shared_index();
  run_scan(scan_job(index, {tmp.path()}));
  std::uint64_t total;
  // A multimap, because two entries can have the same path text here.
  std::multimap<std::string, testing::IndexRow> before;
  {
    // Read access ends with this block, before the next scan has to write to the index.
    auto r = index->read();
    total = r->entry_total();
    before = index_rows(*r);
    EXPECT_EQ(before, disk_rows(tmp.path()));
    // EF BF BD is U+FFFD, the replacement character that stands in for the invalid byte of both
    // names.
    EXPECT_EQ(before.count(tmp / "twin\xEF\xBF\xBD"), 2u);
  }
  // The second round starts from the index that the first rescan left, so a change that shows only
  // later is caught too.
  for (int round = 0; round < 2; ++round) {
    run_scan(scan_job(index, {tmp.path()}));
    auto r = index->read();
    // Equal rows alone would not prove this: an entry that was removed and inserted again has the
    // same row but raises the total.
    EXPECT_EQ(r->entry_total(), total) << "round " << round;  // no id added, none replaced
    EXPECT_EQ(r->removed_count(), 0u);
    EXPECT_EQ(index_rows(*r), before);
  }
}

TEST(Scan, RescanAppliesChangesAndKeepsIds) {
  ScanTempDir tmp;
  make_tree(tmp);
  SharedIndex index = make_shared_index();
  run_scan(scan_job(index, {tmp.path()}));
  EntryId notes, deep, top;
  {
    auto r = index->read();
    notes = find_id(*r, tmp / "docs/Notes.txt");
    deep = find_id(*r, tmp / "docs/deep");
    top = find_id(*r, tmp / "top.bin");
  }
  ASSERT_NE(notes, kNoEntry);

  make_file(tmp / "docs/Notes.txt", 4321);       // changed size
  set_mtime(tmp / "docs/Notes.txt", 1700000000);
  std::filesystem::remove_all(tmp / "docs/deep");  // a subtree gone
  // Entries are matched by name and kind, not by the folder's identity on disk, so the new folder
  // takes over the old id while the old subtree below it goes.
  make_dir(tmp / "docs/deep");                      // ... and a folder of that name again
  std::filesystem::remove(tmp / "top.bin");
  make_dir(tmp / "top.bin");                        // a file became a folder
  make_file(tmp / "top.bin/inside", 9);
  make_file(tmp / "empty/new", 1);

  run_scan(scan_job(index, {tmp.path()}));
  auto r = index->read();
  EXPECT_EQ(index_rows(*r), disk_rows(tmp.path()));
  EXPECT_EQ(find_id(*r, tmp / "docs/Notes.txt"), notes);  // same entry, new size and time
  EXPECT_EQ(std::uint64_t{r->record(notes).size}, 4321u);
  EXPECT_EQ(std::int64_t{r->record(notes).mtime}, 1700000000);
  EXPECT_EQ(find_id(*r, tmp / "docs/deep"), deep);        // still a folder: kept
  EXPECT_NE(find_id(*r, tmp / "top.bin"), top);           // kind changed: a new entry
  // The old id still has a record, marked as removed. It is not handed to the new folder.
  EXPECT_FALSE(r->record(top).live());
}

TEST(Scan, FolderTimeIsReadBeforeItsListing) {
  // A folder that changes while it is listed must not get the new time with
  // the old listing, or the next check would take it for unchanged.
  ScanTempDir tmp;
  make_dir(tmp / "busy");
  set_mtime(tmp / "busy", 1000000000);
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path()});
  job.lister = [&](std::string_view p, const ExclusionMatcher& m, const IndexProgress& pr) {
    auto rows = list_folder(p, m, pr);
    // The file is created after the real listing is done, which moves the folder's time on disk to
    // the present. A scan that read the time only now would store that instead of 1000000000.
    if (p == tmp / "busy") make_file(tmp / "busy/arrived-late");
    return rows;
  };
  run_scan(job);
  auto r = index->read();
  const EntryId busy = find_id(*r, tmp / "busy");
  ASSERT_NE(busy, kNoEntry);
  // The old time no longer matches the disk, so a later check can see that the folder has to be
  // listed again.
  EXPECT_EQ(std::int64_t{r->record(busy).mtime}, 1000000000);
  EXPECT_EQ(find_id(*r, tmp / "busy/arrived-late"), kNoEntry);
}

TEST(Scan, SymbolicLinkTargetIsNeverWalked) {
  ScanTempDir tmp;
  make_dir(tmp / "real");
  make_file(tmp / "real/a");
  make_link(tmp / "real", tmp / "link");
  SharedIndex index = make_shared_index();
  // The link itself is the source here, so the rule has to hold for a root and not only for links
  // met during the walk.
  run_scan(scan_job(index, {tmp / "link"}));
  auto r = index->read();
  // The root entry exists, nothing below it.
  ASSERT_EQ(r->live_count(), 1u);
  // In an empty index the root is the first entry inserted and so gets id 0.
  EXPECT_EQ(entry_path(*r, 0), tmp / "link");
}

TEST(Scan, OwnDataFoldersAreLeftOutOnComponentBoundaries) {
  ScanTempDir tmp;
  make_dir(tmp / "cfg");
  make_dir(tmp / "cfg/NelvoFind");
  make_file(tmp / "cfg/NelvoFind/index.bin", 10);
  make_dir(tmp / "cfg/NelvoFind-old");  // shares the prefix, not the folder
  make_file(tmp / "cfg/NelvoFind-old/x");
  make_dir(tmp / "data");
  make_dir(tmp / "data/idx");
  make_file(tmp / "data/idx/index.bin");

  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path()});
  // The folders are given in lower case, one with a trailing slash, while the tree has capitals,
  // so the comparison has to ignore both. "/" and "" must match nothing: taken as prefixes they
  // would leave out the whole tree.
  job.own_data_folders = {to_lower(tmp / "cfg/NelvoFind"), to_lower(tmp / "data/idx/"), "/", ""};
  run_scan(job);
  {
    auto r = index->read();
    std::multimap<std::string, testing::IndexRow> want = disk_rows(tmp.path());
    for (auto it = want.begin(); it != want.end();) {
      // The slash after NelvoFind keeps NelvoFind-old in the expected rows. The plain prefix is
      // enough for data/idx, because nothing beside it starts with the same text.
      bool own = it->first.starts_with(tmp / "cfg/NelvoFind/") || it->first == tmp / "cfg/NelvoFind" ||
                 it->first.starts_with(tmp / "data/idx");
      // erase already returns the next position, so only the other branch advances.
      it = own ? want.erase(it) : std::next(it);
    }
    EXPECT_EQ(index_rows(*r), want);
  }
  // An index that holds them from before loses them at the next scan.
  ScanJob plain = scan_job(index, {tmp.path()});
  // This job has no own_data_folders, so its scan brings those folders into the index for the
  // following one to remove.
  run_scan(plain);
  run_scan(job);
  auto r = index->read();
  EXPECT_EQ(find_id(*r, tmp / "cfg/NelvoFind"), kNoEntry);
  EXPECT_EQ(find_id(*r, tmp / "cfg/NelvoFind/index.bin"), kNoEntry);
  EXPECT_NE(find_id(*r, tmp / "cfg/NelvoFind-old/x"), kNoEntry);
}

TEST(Scan, ExcludedFoldersStayOut) {
  ScanTempDir tmp;
  make_dir(tmp / "keep");
  make_file(tmp / "keep/a");
  make_dir(tmp / "keep/node_modules");
  make_file(tmp / "keep/node_modules/b");
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path()});
  // The result is dereferenced without a check, so the pattern has to be one that compiles.
  job.matcher.folder_rules.push_back(*compile_rule_pattern("node_modules"));
  run_scan(job);
  auto r = index->read();
  EXPECT_NE(find_id(*r, tmp / "keep/a"), kNoEntry);
  EXPECT_EQ(find_id(*r, tmp / "keep/node_modules"), kNoEntry);

  // An excluded root gets no entry at all.
  SharedIndex other = make_shared_index();
  // Here the source itself matches the rule, while above the matching folder was met below a root.
  ScanJob excluded = scan_job(other, {tmp / "keep/node_modules"});
  excluded.matcher = job.matcher;
  run_scan(excluded);
  EXPECT_EQ(other->read()->entry_total(), 0u);
}

TEST(Scan, StandardFoldersAreScannedFirstAndNotAgain) {
  ScanTempDir tmp;
  make_dir(tmp / "home");
  make_dir(tmp / "home/Documents");
  make_file(tmp / "home/Documents/d");
  make_dir(tmp / "home/Music");
  make_file(tmp / "home/Music/m");
  make_file(tmp / "home/h");
  make_file(tmp / "r");

  SharedIndex index = make_shared_index();
  RecordingStorage rec;
  ScanJob job = scan_job(index, {tmp.path()});
  // home comes after the two folders inside it, so its walk meets Documents and Music when they
  // are already done and must not enter them again.
  job.standard_folders = std::vector<std::string>{tmp / "home/Documents", tmp / "home/Music", tmp / "home"};
  job.storage = rec.storage();
  std::vector<std::string> listed;
  std::mutex mu;
  job.lister = [&](std::string_view p, const ExclusionMatcher& m, const IndexProgress& pr) {
    {
      // The job runs with four threads and the lister may be called from several of them, so the
      // shared list needs the lock.
      std::lock_guard lk(mu);
      listed.emplace_back(p);
    }
    return list_folder(p, m, pr);
  };
  run_scan(job);

  // Every folder was listed exactly once, standard folders first.
  std::vector<std::string> want_first = {tmp / "home/Documents", tmp / "home/Music", tmp / "home"};
  // Stops the test here when fewer were listed, because the lines below read listed[3] and the
  // first three elements.
  ASSERT_GE(listed.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 3), want_first);
  EXPECT_EQ(listed[3], tmp.path());
  // The tree has exactly four folders: Documents, Music, home and the root. A fifth listing would
  // mean that one was walked twice.
  EXPECT_EQ(listed.size(), 4u);

  // A save before anything (empty index), then one after every target, the
  // covered list growing.
  std::vector<std::vector<std::string>> saves = {
      {},
      {tmp / "home/Documents"},
      {tmp / "home/Documents", tmp / "home/Music"},
      {tmp / "home/Documents", tmp / "home/Music", tmp / "home"},
      {tmp / "home/Documents", tmp / "home/Music", tmp / "home", tmp.path()},
  };
  EXPECT_EQ(rec.saves, saves);
  // One for the first save and one for each of the four targets.
  EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "journal"), 5);
  auto r = index->read();
  EXPECT_EQ(index_rows(*r), disk_rows(tmp.path()));
}

TEST(Scan, EmptyIndexIsSavedBeforeTheFirstFolderIsRead) {
  ScanTempDir tmp;
  make_file(tmp / "a");
  SharedIndex index = make_shared_index();
  RecordingStorage rec;
  ScanJob job = scan_job(index, {tmp.path()});
  job.storage = rec.storage();
  job.lister = [&](std::string_view p, const ExclusionMatcher& m, const IndexProgress& pr) {
    // Puts the listing into the same event list as the saves, so that their order can be compared.
    rec.note("list");
    return list_folder(p, m, pr);
  };
  run_scan(job);
  // The tree is a single folder with one file, so there is one listing, with a save and its
  // journal step on each side.
  std::vector<std::string> want = {"save", "journal", "list", "save", "journal"};
  EXPECT_EQ(rec.events, want);
}

TEST(Scan, FailedFirstSaveScansNothing) {
  ScanTempDir tmp;
  make_file(tmp / "a");
  SharedIndex index = make_shared_index();
  RecordingStorage rec;
  rec.fail_saves = true;
  ScanJob job = scan_job(index, {tmp.path()});
  job.storage = rec.storage();
  run_scan(job);
  // The missing "journal" shows that after_save runs only after a save that succeeded, and the
  // missing target save that the scan stopped at once.
  EXPECT_EQ(rec.events, std::vector<std::string>{"save"});
  // The text comes from the error that RecordingStorage returns and has to reach the progress
  // unchanged.
  EXPECT_EQ(job.progress->save_error.get(), std::optional<std::string>("disk full"));
  EXPECT_EQ(index->read()->entry_total(), 0u);
}

TEST(Scan, FailedSaveEndsTheTargetsButServersAndNameOrderFollow) {
  ScanTempDir tmp;
  make_dir(tmp / "a");
  make_dir(tmp / "b");
  SharedIndex index = make_shared_index();
  {
    // Write access is held only inside this block, because run_scan needs the index for itself
    // later.
    auto w = index->write();
    w->insert_entry_next("/elsewhere", kNoEntry, true, 0, kMissingTime);  // not empty: no first save
  }
  RecordingStorage rec;
  rec.fail_saves = true;
  ScanJob job = scan_job(index, {tmp / "a", tmp / "b", "sftp://host/x"});
  job.storage = rec.storage();
  std::vector<std::string> servers;
  job.index_server = [&](const SharedIndex&, IndexProgress&, const ExclusionMatcher&, std::string_view s,
                         const ServerListLimits& limits) {
    // The job sets no limits of its own, so these are the values a server listing gets by default;
    // 268435456 bytes are 256 MiB.
    EXPECT_EQ(limits.connections, 4u);
    EXPECT_EQ(limits.max_file_bytes, 268435456u);
    EXPECT_EQ(limits.time_limit, std::chrono::seconds(30));
    servers.emplace_back(s);
    return true;
  };
  run_scan(job);
  EXPECT_EQ(rec.saves.size(), 2u);  // after a; b never started; after the server
  EXPECT_EQ(servers, std::vector<std::string>{"sftp://host/x"});
  auto r = index->read();
  EXPECT_NE(find_id(*r, tmp / "a"), kNoEntry);
  EXPECT_EQ(find_id(*r, tmp / "b"), kNoEntry);
  // The name order still has to cover every entry, although no save succeeded.
  EXPECT_EQ(r->sorted_until(), r->entry_total());
}

TEST(Scan, CoveredRootsAreSkippedAndNotEnteredAgain) {
  ScanTempDir tmp;
  make_dir(tmp / "done");
  make_file(tmp / "done/old");
  make_dir(tmp / "new");
  make_file(tmp / "new/x");
  SharedIndex index = make_shared_index();
  run_scan(scan_job(index, {tmp.path()}));
  make_file(tmp / "done/fresh");  // a covered folder is not listed, so this stays unseen
  make_file(tmp / "new/y");

  RecordingStorage rec;
  // Stands for a covered list that storage already holds. It names a local folder and a server,
  // and both have to be left alone.
  rec.recorded_covered = std::vector<std::string>{tmp / "done", "sftp://h/"};
  // done is a source of its own and also lies inside the second source, so it has to be skipped
  // both as a target and during the walk of tmp.
  ScanJob job = scan_job(index, {tmp / "done", tmp.path(), "sftp://h/"});
  job.storage = rec.storage();
  int server_calls = 0;
  // The comma expression counts the call and then returns true.
  job.index_server = [&](auto&&...) { return ++server_calls, true; };
  std::vector<std::string> listed;
  std::mutex mu;
  job.lister = [&](std::string_view p, const ExclusionMatcher& m, const IndexProgress& pr) {
    std::lock_guard lk(mu);
    listed.emplace_back(p);
    return list_folder(p, m, pr);
  };
  run_scan(job);
  EXPECT_EQ(server_calls, 0);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), tmp / "done"), 0);
  auto r = index->read();
  EXPECT_EQ(find_id(*r, tmp / "done/fresh"), kNoEntry);
  EXPECT_NE(find_id(*r, tmp / "done/old"), kNoEntry);
  EXPECT_NE(find_id(*r, tmp / "new/y"), kNoEntry);
  // The recorded entries stay at the front and the newly finished root is added behind them, so a
  // later run can skip all three.
  EXPECT_EQ(rec.saves.back(), (std::vector<std::string>{tmp / "done", "sftp://h/", tmp.path()}));
}

TEST(Scan, FailingListingsAreProblemsUnlessPermissionIsDenied) {
  ScanTempDir tmp;
  make_dir(tmp / "broken");
  make_file(tmp / "broken/kept");
  make_dir(tmp / "denied");
  make_file(tmp / "denied/kept");
  make_file(tmp / "f");
  SharedIndex index = make_shared_index();
  run_scan(scan_job(index, {tmp.path()}));
  // Files added after the first scan show whether a folder was really listed: they may appear only
  // if it was.
  make_file(tmp / "broken/unseen");
  make_file(tmp / "denied/unseen");

  ScanJob job = scan_job(index, {tmp.path()});
  job.lister = [&](std::string_view p, const ExclusionMatcher& m,
                   const IndexProgress& pr) -> Result<std::vector<ListedChild>> {
    // The two failures are treated differently: an I/O error may pass and is worth a retry, while
    // denied permission is an ordinary state of a folder and counts as no problem.
    if (p == tmp / "broken") return fail(IoError::other("Input/output error"));
    if (p == tmp / "denied") return fail(IoError::permission_denied("Permission denied"));
    return list_folder(p, m, pr);
  };
  run_scan(job);
  IndexProgress& p = *job.progress;
  EXPECT_EQ(p.problem_count.load(), 1u);
  auto r = index->read();
  // Only broken is noted for a retry, under the id it had before.
  EXPECT_EQ(p.retry_folders.get(), std::vector<EntryId>{find_id(*r, tmp / "broken")});
  // Its children are not known now: a missing time has the next check list it.
  EXPECT_EQ(std::int64_t{r->record(find_id(*r, tmp / "broken")).mtime}, kMissingTime);
  // denied keeps a real time, so it is not marked for another listing as broken is.
  EXPECT_NE(std::int64_t{r->record(find_id(*r, tmp / "denied")).mtime}, kMissingTime);
  EXPECT_TRUE(p.completed_sources.get().empty());  // a new problem: not covered
  // A failed listing says nothing about what is gone, so children known from the first scan stay
  // in both folders.
  for (const char* kept : {"broken/kept", "denied/kept"}) EXPECT_NE(find_id(*r, tmp / kept), kNoEntry) << kept;
  for (const char* unseen : {"broken/unseen", "denied/unseen"}) EXPECT_EQ(find_id(*r, tmp / unseen), kNoEntry);
}

TEST(Scan, UnreadableFolderOnDiskKeepsItsChildrenWithoutAProblem) {
  ScanTempDir tmp;
  // Root can read a folder whatever its mode bits say, so the check has to run as another user.
  // The name passed here is the name of the Unprivileged test below, and the two have to stay
  // equal.
  EXPECT_EQ(testing::run_unprivileged_case("UnreadableFolderOnDiskKeepsItsChildrenWithoutAProblem", tmp.path()),
            testing::kCasePassed);
}

// As another user than root, in a tree of that user's own: the first scan
// sees the folder's children, then the folder is closed and a rescan keeps
// them without counting a problem.
TEST(Unprivileged, UnreadableFolderOnDiskKeepsItsChildrenWithoutAProblem) {
  // No case folder means that this is the ordinary test run and not the separate process, so
  // nothing is checked here.
  if (testing::unprivileged_case_dir() == nullptr) GTEST_SKIP() << "runs in a process of its own";
  {
    // Lives in a block of its own, so the temporary folder is gone before finish_unprivileged_case
    // is called.
    ScanTempDir tmp;
    make_dir(tmp / "closed");
    make_file(tmp / "closed/inside");
    make_file(tmp / "open");
    SharedIndex index = make_shared_index();
    run_scan(scan_job(index, {tmp.path()}));
    // The read access is a temporary that ends with this statement, so it does not block the scan
    // below.
    EXPECT_NE(find_id(*index->read(), tmp / "closed/inside"), kNoEntry);
    ::chmod((tmp / "closed").c_str(), 0);
    ScanJob job = scan_job(index, {tmp.path()});
    run_scan(job);
    EXPECT_EQ(job.progress->problem_count.load(), 0u);
    EXPECT_NE(find_id(*index->read(), tmp / "closed/inside"), kNoEntry);
    // A folder that may not be read does not keep its source from counting as completed.
    EXPECT_EQ(job.progress->completed_sources.get().size(), 1u);
  }
  testing::finish_unprivileged_case();
}

// How many paths `find DIR` prints (its complaints about loops go nowhere).
std::uint64_t find_count(const std::string& dir) {
  // find writes one x per path and wc counts bytes, so names with line breaks cannot distort the
  // result. The folder is put in single quotes and so must not contain one.
  const std::string cmd = "find '" + dir + "' -printf x 2>/dev/null | wc -c";
  FILE* f = ::popen(cmd.c_str(), "r");
  unsigned long long n = 0;
  // A command that fails gives 0, which makes the comparison in the test fail instead of passing
  // by chance.
  if (f == nullptr || std::fscanf(f, "%llu", &n) != 1) n = 0;
  if (f) ::pclose(f);
  return n;
}

TEST(Scan, TreeDeeperThanTheLongestPathIsIndexedWhole) {
  // 999 nested folders of 10-byte names and a file at the bottom: paths
  // reach 11,000 bytes, well past the 4,096 one system call takes.
  ScanTempDir tmp;
  const std::string top = tmp / "deep";
  // Makes sure the whole chain exists; with a shorter one the counts below would mean nothing.
  ASSERT_EQ(testing::make_deep_chain(top, 999), 999);
  // Declared after tmp and therefore destroyed first, so the deep chain is gone when tmp cleans
  // up.
  testing::RemoveDeep remove{top};

  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {top});
  run_scan(job);
  EXPECT_EQ(job.progress->problem_count.load(), 0u);
  EXPECT_EQ(job.progress->completed_sources.get(), std::vector<std::string>{top});
  std::uint64_t total;
  {
    auto r = index->read();
    // The top folder, 999 nested folders and one file: 1 + 999 + 1 = 1001.
    EXPECT_EQ(r->live_count(), 1001u);
    EXPECT_EQ(r->live_count(), find_count(top));
    // Each level has a single entry and a parent is inserted before its child, so the highest id
    // belongs to the file at the bottom.
    const EntryId bottom = static_cast<EntryId>(r->entry_total() - 1);
    const std::string path = entry_path(*r, bottom);
    EXPECT_TRUE(path.ends_with("/level-0998/bottom.txt")) << path.substr(path.size() - 60);
    // 999 folders of 11 bytes with their slash are 10,989, and "/bottom.txt" adds 11. That makes
    // 11,000 before the path of top is counted.
    EXPECT_GT(path.size(), 11000u);
    for (EntryId id = 0; id < r->entry_total(); ++id) {
      if (r->record(id).folder()) {
        // A missing time marks a folder whose children are not known, so there must be none at any
        // depth.
        EXPECT_NE(std::int64_t{r->record(id).mtime}, kMissingTime) << id;
      }
    }
    total = r->entry_total();
  }
  // A rescan finds every folder again: nothing added, nothing removed.
  run_scan(scan_job(index, {top}));
  auto r = index->read();
  EXPECT_EQ(r->entry_total(), total);
  EXPECT_EQ(r->removed_count(), 0u);
}

TEST(Scan, TreeMountedInsideItselfIsWalkedOnce) {
  ScanTempDir tmp;
  make_dir(tmp / "a");
  make_file(tmp / "a/file");
  make_dir(tmp / "b");
  make_dir(tmp / "b/loop");
  // The bind mount shows the whole tree again below b/loop. A walk that did not recognise the
  // folder it came from would index a and b a second time.
  if (::mount(tmp.path().c_str(), (tmp / "b/loop").c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "cannot bind-mount here (" << std::strerror(errno) << "); runs as root";
  // Unmounted before the temporary folder is removed, or its clean-up would
  // walk into the loop.
  struct Unmount {
    std::string path;
    // MNT_DETACH takes the mount out of the tree at once, even if something still uses it.
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{tmp / "b/loop"};

  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path()});
  run_scan(job);
  auto r = index->read();
  // The folder itself is indexed, as its parent lists it (find reports it as
  // a loop instead of printing it); what it holds is the tree the walk is
  // already in.
  std::multiset<std::string> paths;
  for (EntryId id = 0; id < r->entry_total(); ++id)
    if (r->record(id).live()) paths.insert(entry_path(*r, id));
  const std::multiset<std::string> want = {tmp.path(), tmp / "a", tmp / "a/file", tmp / "b", tmp / "b/loop"};
  EXPECT_EQ(paths, want);
  // The index holds five paths and find prints four, since it leaves out b/loop.
  EXPECT_EQ(r->live_count(), find_count(tmp.path()) + 1);
  EXPECT_EQ(job.progress->problem_count.load(), 0u);
}

TEST(Scan, ServersAndCompressedFiles) {
  ScanTempDir tmp;
  make_file(tmp / "a.zip");
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tmp.path(), "sftp://ok/", "ftp://bad/"});
  job.index_server = [](const SharedIndex&, IndexProgress& p, const ExclusionMatcher&, std::string_view s,
                        const ServerListLimits&) {
    // The quick stage has to be over by the time the servers are indexed.
    EXPECT_EQ(p.quick_stage.load(), false);
    return s == "sftp://ok/";
  };
  int archive_calls = 0;
  job.list_archives = [&](auto&&...) { ++archive_calls; };
  run_scan(job);
  EXPECT_EQ(archive_calls, 0);  // index_archives is off
  EXPECT_EQ(job.progress->completed_sources.get(), (std::vector<std::string>{tmp.path(), "sftp://ok/"}));
  // All three sources count, including the server that fails.
  EXPECT_EQ(job.progress->source_count.load(), 3u);

  ScanJob with_archives = scan_job(index, {tmp.path()});
  with_archives.matcher.index_archives = true;
  with_archives.list_archives = [&](auto&&...) { ++archive_calls; };
  run_scan(with_archives);
  // The counter is shared with the first job, which left it at 0, so this one call belongs to the
  // job with index_archives on.
  EXPECT_EQ(archive_calls, 1);
}

}  // namespace
}  // namespace nv
