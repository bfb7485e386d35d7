/*
 * Checks that a selection is turned into paths fit for dragging: missing, special, unreadable and
 * NUL-bearing paths are refused with a message, while links are resolved and repeats collapse into
 * one path. The table calls prepare_drag_paths directly, and the closed-folder case does so in a
 * separate process. The worker test goes through start_drag_worker and its channel, then runs
 * drag_prepare_thread on its own thread.
 */
#include "core/actions/drag_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/archive/archive_fixtures.h"
#include "core/archive/rar_bytes.h"
#include "support/temp_dir.h"
#include "support/unprivileged_case.h"

namespace nv {
namespace {

using nv::testing::TempDir;
using Paths = std::vector<std::string>;

TEST(PrepareDragPaths, Table) {
  TempDir dir("nvfind-drag");
  nv::testing::write_bytes(dir / "a.txt", "A");
  ASSERT_EQ(::symlink((dir / "a.txt").c_str(), (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const std::string real = dir / "a.txt";
  // The explicit length 4 keeps the NUL and the y after it in the string; built from the bare
  // literal it would end at "/x".
  struct Case {
    Paths in;
    DragResult want;
  } cases[] = {
      {{}, std::unexpected("No files selected for drag")},
      {{real, std::string("/x\0y", 4)}, std::unexpected("A drag path contains a NUL character")},
      {{dir / "missing"}, std::unexpected("Cannot prepare " + (dir / "missing") + " for drag: No such file or directory")},
      {{real, dir / "pipe"}, std::unexpected("Not a regular file or directory: " + (dir / "pipe"))},
      {{"/dev/null"}, std::unexpected("Not a regular file or directory: /dev/null")},
      // A file and a link to it are one file.
      {{real, dir / "link.txt", dir / "folder/"}, Paths{real, dir / "folder"}},
      {{dir / "folder/../link.txt"}, Paths{real}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepare_drag_paths(c.in), c.want) << (c.in.empty() ? "(empty)" : c.in.back());
  }
}

TEST(PrepareDragPaths, UnreadableMetadata) {
  // Root reads everything: the case runs as another user, in a process of its
  // own.
  EXPECT_EQ(testing::run_unprivileged_case("DragOfAFileInAClosedFolder", "-"), testing::kCasePassed);
}

TEST(Unprivileged, DragOfAFileInAClosedFolder) {
  if (testing::unprivileged_case_dir() == nullptr) GTEST_SKIP() << "runs in a process of its own";
  {
    // The inner block destroys the TempDir before finish_unprivileged_case runs, so its clean-up
    // does not depend on how that call ends the process.
    TempDir dir("nvfind-drag");
    ASSERT_EQ(::mkdir((dir / "closed").c_str(), 0700), 0);
    nv::testing::write_bytes(dir / "closed/a.txt", "A");
    // Mode 0 takes away the folder's search permission, which looking up closed/a.txt needs; the
    // file's own mode is not what blocks it.
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0), 0);
    EXPECT_EQ(prepare_drag_paths(Paths{dir / "closed/a.txt"}),
              DragResult(std::unexpected("Cannot prepare " + (dir / "closed/a.txt") + " for drag: Permission denied")));
  }
  testing::finish_unprivileged_case();
}

TEST(DragWorker, OneResultThenClosed) {
  TempDir dir("nvfind-drag");
  nv::testing::write_bytes(dir / "a.txt", "A");
  nv::testing::write_zip(dir.path(), dir / "pack.zip", {{"m.txt", "M"}});
  nv::testing::write_bytes(dir / "old.rar", nv::testing::kRar5Signature + nv::testing::rar5_end());
  std::vector<std::string> notices;
  ActionContext context;
  context.private_folder = dir / "private";
  context.notice = [&](std::string t) { notices.push_back(std::move(t)); };

  auto channel = start_drag_worker({LocalTarget{dir / "a.txt"}, ArchiveTarget{dir / "pack.zip", {"m.txt"}}},
                                   context, {});
  ASSERT_TRUE(channel);
  // The bounded wait makes a stuck worker fail the test. Results keep the order of the targets:
  // the local path, then the extracted member.
  std::optional<DragResult> got = (*channel)->recv_for(std::chrono::seconds(10));
  ASSERT_TRUE(got);
  ASSERT_TRUE(got->has_value()) << got->error();
  ASSERT_EQ((*got)->size(), 2u);
  EXPECT_EQ((**got)[0], dir / "a.txt");
  EXPECT_EQ(nv::testing::read_bytes((**got)[1]), "M");
  EXPECT_FALSE((*channel)->recv_for(std::chrono::seconds(10)));  // closed after the one result
  EXPECT_TRUE((*channel)->closed());

  // A RAR member is refused instead of dragging the compressed file; the
  // walk stops at the first failure.
  int repaints = 0;
  // Run without a thread, the result is already in the channel when try_recv looks. The RAR target
  // comes first, so its message is delivered and not the missing file's, and the repaint callback
  // runs once even on failure.
  auto result = std::make_shared<DragResultChannel>();
  drag_prepare_thread({ArchiveTarget{dir / "old.rar", {"x"}}, LocalTarget{dir / "missing"}}, context,
                      [&] { ++repaints; }, result);
  EXPECT_EQ(result->try_recv(), DragResult(std::unexpected("Files inside RAR archives cannot be extracted")));
  EXPECT_TRUE(result->closed());
  EXPECT_EQ(repaints, 1);
  EXPECT_TRUE(notices.empty());
}

}  // namespace
}  // namespace nv
