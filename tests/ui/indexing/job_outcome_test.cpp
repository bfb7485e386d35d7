// The notices that finished index jobs and change checks leave.
#include "ui/indexing/job_outcome.h"

#include <gtest/gtest.h>

#include "ui/i18n/language.h"

namespace nv {
namespace {

// Compares whole notices, or the part that matters, with the text built from an IndexJobEnd or
// from a change check's result, and checks how a job's progress is copied into an IndexJobEnd. The
// expected strings are English, so the fixture sets that language before each test and puts the
// automatic choice back afterwards; the setting lives outside the fixture and would otherwise
// carry over into later tests.
class JobOutcome : public ::testing::Test {
 protected:
  void SetUp() override { set_ui_language(UiLanguage::english); }
  void TearDown() override { set_ui_language(UiLanguage::automatic); }
};

TEST_F(JobOutcome, FirstRuleThatAppliesWins) {
  struct Case {
    const char* label;
    IndexJobEnd end;
    std::string want;
  };
  // Every case starts from the same two figures, and edit changes only the fields the case is
  // about. They reappear formatted: 1234567 as "1,234,567" and 512 as "512 MB".
  auto end = [](auto edit) {
    IndexJobEnd e;
    e.live_entries = 1234567;
    e.index_memory_mb = 512;
    edit(e);
    return e;
  };
  const std::string stopped = "Indexing stopped | 1,234,567 items indexed; some folders are incomplete";
  // Cases that set two fields pin the order of the rules: ended_early beats unavailable_folders,
  // memory_limit_reached beats ended_early, outcome_text beats memory_limit_reached, and stopped
  // beats even outcome_text.
  const Case cases[] = {
      {"plain", end([](IndexJobEnd&) {}), "Indexing finished (100%)"},
      {"unavailable", end([](IndexJobEnd& e) { e.unavailable_folders = 3; }),
       "Index ready | 3 folders unavailable; retry scheduled"},
      {"stop indexing", end([](IndexJobEnd& e) {
         e.ended_early = true;
         e.unavailable_folders = 3;
       }),
       stopped},
      {"memory", end([](IndexJobEnd& e) {
         e.memory_limit_reached = true;
         e.ended_early = true;
       }),
       "Index memory limit reached (512 MB) | 1,234,567 items indexed; exclude folders or raise the limit in "
       "Preferences"},
      {"own outcome", end([](IndexJobEnd& e) {
         e.outcome_text = "Index ready; saving failed: No space left on device";
         e.memory_limit_reached = true;
       }),
       "Index ready; saving failed: No space left on device"},
      // Cancelled through the stop flag: its save was cancelled too, and it is
      // never reported as finished or as a failed save.
      {"cancelled", end([](IndexJobEnd& e) {
         e.stopped = true;
         e.outcome_text = "Index ready; saving failed: cancelled";
       }),
       stopped},
      {"cancelled plain", end([](IndexJobEnd& e) { e.stopped = true; }), stopped},
  };
  for (const Case& c : cases) EXPECT_EQ(index_job_outcome_text(c.end), c.want) << c.label;
}

TEST_F(JobOutcome, OfflineSourcesAndUnreadableArchivesAreAppended) {
  IndexJobEnd e;
  e.live_entries = 12;
  e.outcome_text = "Index ready; saving failed: disk full";
  e.offline_sources = {"/mnt/usb", "sftp://host/data"};
  e.unreadable_archives = 1500;
  EXPECT_EQ(index_job_outcome_text(e),
            "Index ready; saving failed: disk full | Offline sources skipped: /mnt/usb, sftp://host/data"
            " | 1,500 compressed files could not be read");
  // With the extra parts emptied no separator is left over, and without an outcome_text the plain
  // finished notice returns.
  e.offline_sources.clear();
  e.unreadable_archives = 0;
  e.outcome_text.reset();
  EXPECT_EQ(index_job_outcome_text(e), "Indexing finished (100%)");
}

TEST_F(JobOutcome, OfflineSourcesAreIsolatedInArabic) {
  set_ui_language(UiLanguage::arabic);
  IndexJobEnd e;
  e.offline_sources = {"/mnt/usb"};
  const std::string text = index_job_outcome_text(e);
  // U+2066 and U+2069 open and close a left-to-right isolate, which keeps the path's slashes and
  // names in order inside right-to-left text.
  EXPECT_NE(text.find("\u2066/mnt/usb\u2069"), std::string::npos) << text;
}

TEST_F(JobOutcome, MemoryLimitInTheNotice) {
  // The notice names the limit the job ran under: the automatic one for the
  // setting 0, else the setting as the job clamped it.
  const std::uint64_t automatic = 1536ull << 20;
  // index_memory_mb counts megabytes while default_memory_limit counts bytes, so 1536 shifted left
  // by 20 shows as 1536 MB. A setting of 100 is raised to 256, 5000 is lowered to 3500, and 1000
  // passes unchanged.
  for (const auto& [mb, shown] : {std::pair<std::uint64_t, const char*>{0, "(1536 MB)"}, {100, "(256 MB)"},
                                  {5000, "(3500 MB)"}, {1000, "(1000 MB)"}}) {
    IndexJobEnd e;
    e.memory_limit_reached = true;
    e.index_memory_mb = mb;
    e.default_memory_limit = automatic;
    const std::string text = index_job_outcome_text(e);
    EXPECT_NE(text.find(std::string("Index memory limit reached ") + shown), std::string::npos) << mb << ": " << text;
  }
}

TEST_F(JobOutcome, ReadsTheJobState) {
  IndexProgress p;
  p.stop = true;
  p.save_error.set("Index ready; saving failed: cancelled");
  p.problem_count = 2;
  p.archives_failed = 4;
  // The counts 2, 4 and 77 all differ, so a value copied into the wrong field fails the checks
  // below.
  IndexJobEnd e = read_index_job_end(p, 77, 300, 1ull << 30);
  EXPECT_TRUE(e.stopped);
  EXPECT_EQ(e.outcome_text, "Index ready; saving failed: cancelled");
  EXPECT_EQ(e.unavailable_folders, 2u);
  EXPECT_EQ(e.unreadable_archives, 4u);
  EXPECT_EQ(e.live_entries, 77u);
}

TEST_F(JobOutcome, ChangeCheck) {
  EXPECT_EQ(check_outcome_text(std::nullopt, 0), "Change check finished (100%)");
  EXPECT_EQ(check_outcome_text(std::nullopt, 4),
            "Check finished | 4 folders unavailable; retry scheduled (F5 to retry now)");
  // A check's own text replaces the whole notice: the 4 unavailable folders are not mentioned.
  EXPECT_EQ(check_outcome_text(std::string("Could not check: busy"), 4), "Could not check: busy");
}

}  // namespace
}  // namespace nv
