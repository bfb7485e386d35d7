// A folder chooser asked from a dialog: frames go on while it is open, the
// answer reaches only the field that asked, a second Browse asks nothing, and
// dropping the slot with its dialog drops the answer.
#include "ui/dialogs/folder_list/folder_browse.h"

#include <gtest/gtest.h>

#include "support/hand_chooser.h"

namespace nv {
namespace {

using testing::HandChooser;

TEST(FolderBrowse, AnswerGoesOnlyToTheFieldThatAsked) {
  HandChooser chooser;
  int repaints = 0;
  BrowseHost host{&chooser, "x11:2a", [&] { ++repaints; }};
  std::optional<FolderBrowse> slot;

  ASSERT_TRUE(start_folder_browse(slot, host, "folders"));
  EXPECT_FALSE(folder_browse_enabled(host, slot));          // the other Browse buttons wait
  EXPECT_EQ(folder_browse_blocked_reason(host, slot), "A folder chooser is open already");
  EXPECT_FALSE(start_folder_browse(slot, host, "index_folder"));
  ASSERT_EQ(chooser.questions.size(), 1u);
  EXPECT_EQ(chooser.questions[0].kind, ChooserKind::choose_folder);
  EXPECT_EQ(chooser.questions[0].title, "Choose a folder");
  EXPECT_EQ(chooser.questions[0].parent_window, "x11:2a");
  EXPECT_TRUE(chooser.questions[0].start_folder.empty());

  EXPECT_EQ(take_folder_browse(slot, "folders"), std::nullopt);  // not answered yet: frames go on
  chooser.last->give(ChooserAnswer{ChooserOutcome::chosen, "/srv/a", {}});
  EXPECT_EQ(take_folder_browse(slot, "index_folder"), std::nullopt);  // another field never takes it
  ASSERT_TRUE(slot.has_value());
  const auto answer = take_folder_browse(slot, "folders");
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->path, "/srv/a");
  EXPECT_FALSE(slot.has_value());
  EXPECT_TRUE(folder_browse_enabled(host, slot));
  EXPECT_EQ(folder_browse_blocked_reason(host, slot), "");
}

TEST(FolderBrowse, AnswerAfterTheDialogWentIsDropped) {
  // Browse, then Cancel (the dialog's state and its slot go), then the
  // chooser answers: nothing is left to take it and nothing crashes.
  HandChooser chooser;
  std::optional<FolderBrowse> slot;
  ASSERT_TRUE(start_folder_browse(slot, BrowseHost{&chooser, {}, {}}, "excl"));
  slot.reset();
  chooser.last->give(ChooserAnswer{ChooserOutcome::chosen, "/late", {}});
  EXPECT_EQ(take_folder_browse(slot, "excl"), std::nullopt);
}

TEST(FolderBrowse, NoChooserMeansNoBrowse) {
  std::optional<FolderBrowse> slot;
  const BrowseHost host{};
  EXPECT_FALSE(folder_browse_enabled(host, slot));
  EXPECT_EQ(folder_browse_blocked_reason(host, slot), "The desktop's file chooser is not available");
  EXPECT_FALSE(start_folder_browse(slot, host, "folders"));
  EXPECT_FALSE(slot.has_value());
}

}  // namespace
}  // namespace nv
