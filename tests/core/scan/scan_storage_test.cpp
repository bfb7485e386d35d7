/*
 * Runs whole scans against storage backed by real files and checks what is left on disk and in the
 * progress. Each save writes the index and the list of covered sources under a key, then calls the
 * journal step if there is one. A later scan given the same key and the loaded index uses that
 * list to skip finished targets. Failures come back as text in the progress.
 */
#include "core/scan/scan_storage.h"

#include <gtest/gtest.h>

#include "core/index/index_file.h"
#include "core/index/index_side_files.h"
#include "core/scan/scan.h"
#include "core/scan/scan_fixtures.h"
#include "core/scan/scan_test_support.h"

namespace nv {
namespace {

using testing::index_rows;
using testing::make_dir;
using testing::make_file;
using testing::ScanTempDir;
using testing::scan_job;

TEST(ScanStorage, SavesAfterEveryTargetAndResumesFromTheFiles) {
  ScanTempDir tree, data;
  make_dir(tree / "a");
  make_file(tree / "a/x", 5);
  make_dir(tree / "b");
  make_file(tree / "b/y", 6);
  const std::string index_path = data / "idx/index.bin";
  const std::string key = "v2|test";

  std::vector<std::string> journal_calls;
  JournalStep journal = [&](const std::string& path, std::string_view k) -> Result<void> {
    journal_calls.push_back(path + " " + std::string(k));
    return {};
  };

  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tree / "a", tree / "b"});
  // The storage gets a raw pointer to the job's progress, so the job has to keep that object alive
  // while the storage is in use.
  job.storage = index_file_storage(index_path, key, job.progress.get(), journal);
  run_scan(job);
  EXPECT_EQ(job.progress->save_error.get(), std::nullopt);
  EXPECT_EQ(journal_calls.size(), 3u);  // the empty index, then after a and after b
  EXPECT_EQ(read_index_key(index_path), key);
  EXPECT_EQ(read_sources_file(index_path, key), (std::vector<std::string>{tree / "a", tree / "b"}));

  // The file holds what the scan had when it saved after the last target.
  Result<IndexStore> loaded = load_index_file(index_path, nullptr);
  ASSERT_TRUE(loaded) << loaded.error().message();
  // Must come before the loaded index is moved into the second scan below.
  EXPECT_EQ(index_rows(*loaded), index_rows(*index->read()));

  // A scan of the loaded index skips the covered targets.
  make_file(tree / "a/new");
  SharedIndex reloaded = make_shared_index(std::move(*loaded));
  ScanJob again = scan_job(reloaded, {tree / "a", tree / "b"});
  again.storage = index_file_storage(index_path, key, again.progress.get(), nullptr);
  int listings = 0;
  again.lister = [&](std::string_view p, const ExclusionMatcher& m, const IndexProgress& pr) {
    ++listings;
    return list_folder(p, m, pr);
  };
  run_scan(again);
  // The file "new" was added under a covered target, yet no folder is listed. Skipped targets
  // still count, so source_count is 2.
  EXPECT_EQ(listings, 0);
  EXPECT_EQ(again.progress->source_count.load(), 2u);
}

TEST(ScanStorage, FailedJournalIsReported) {
  ScanTempDir tree, data;
  JournalStep journal = [](const std::string&, std::string_view) -> Result<void> {
    return fail(IoError::other("journal is read-only"));
  };
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tree.path()});
  job.storage = index_file_storage(data / "index.bin", "k", job.progress.get(), journal);
  run_scan(job);
  // The step's own message is kept behind a fixed prefix that tells a journal failure from an
  // index one.
  EXPECT_EQ(job.progress->save_error.get(),
            std::optional<std::string>("Could not save journal position: journal is read-only"));
}

TEST(ScanStorage, UnwritableIndexFolderIsASaveError) {
  ScanTempDir tree, data;
  make_file(data / "blocker");  // a file where the index folder should be
  SharedIndex index = make_shared_index();
  ScanJob job = scan_job(index, {tree.path()});
  // The parent of the index path is a regular file, so no folder can be made there, whatever
  // rights the user running the test has.
  job.storage = index_file_storage(data / "blocker/index.bin", "k", job.progress.get(), nullptr);
  run_scan(job);
  EXPECT_TRUE(job.progress->save_error.get().has_value());
  EXPECT_EQ(index->read()->entry_total(), 0u);  // the first save failed: nothing scanned
}

}  // namespace
}  // namespace nv
