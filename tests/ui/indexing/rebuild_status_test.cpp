// What the status line says after Tools > Rebuild Index, run through the
// frame's worker steps over a real tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/actions/apply_command.h"
#include "ui/app/app_fixture.h"

namespace nv {
namespace {

class RebuildStatus : public test::AppFixture {};

// The status line goes on from the last check's text: the rebuild says it
// runs, then that it finished, and the full check that the end of every index
// job asks for says last that it found the disks as indexed.
TEST_F(RebuildStatus, RebuildReportsItsRunItsEndThenTheFollowUpCheck) {
  add_file("a/one.txt");
  add_file("b/two.txt");
  write_settings_file(tree_settings());
  build();
  ASSERT_TRUE(frames_until_settled());
  ASSERT_TRUE(frames_until_checked());
  ASSERT_TRUE(frames_until_settled());
  ASSERT_EQ(app->window.notice, "Change check finished (100%)");

  std::vector<std::string> seen;
  const auto note = [&] {
    if (seen.empty() || seen.back() != app->window.notice) seen.push_back(app->window.notice);
  };
  apply_command(*app, host, Command{CommandId::rebuild_index});
  ASSERT_TRUE(app->jobs.index_job) << "the rebuild started at once";
  note();
  ASSERT_TRUE(frames_until([&] {
    note();
    return !app->jobs.index_job && !app->jobs.live_worker->full_check_requested.load() && !app->jobs.check_job;
  }));
  ASSERT_TRUE(frames_until_settled());
  note();
  EXPECT_EQ(seen, (std::vector<std::string>{"Indexing in the background", "Indexing finished (100%)",
                                            "Change check finished (100%)"}));
}

}  // namespace
}  // namespace nv
