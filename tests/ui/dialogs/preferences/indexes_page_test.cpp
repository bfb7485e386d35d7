// The Indexes page drawn in a headless ImGui context, in English and in
// Arabic: it draws with drives, folders and servers, and a folder chooser's
// answer lands in the field that asked (the index folder or the Folders list)
// in the frame after it arrived.
#include "ui/dialogs/preferences/indexes_page.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include "kit/input/frame_input.h"
#include "support/hand_chooser.h"
#include "ui/i18n/language_scope.h"
#include "ui/text/imgui_fixture.h"

namespace nv {
namespace {

using testing::HandChooser;

class IndexesPageTest : public ::testing::TestWithParam<UiLanguage> {
 protected:
  IndexesPageTest() {
    edited.all_fixed_drives = true;
    edited.skip_drives = {"/MEDIA/USB"};
    edited.folders = {"/srv/a", "literal-path:2f612f62"};
    ServerRecord server;
    server.host = "127.0.0.1";
    server.user = "anna";
    server.port = 22;
    server.folder = "/";
    edited.servers = {server};
  }
  ~IndexesPageTest() override { kit::forget_frame_input(ImGui::GetCurrentContext()); }

  IndexesPageResult frame() {
    IndexesPageResult result;
    im.frame([&] {
      kit::frame_input().begin_frame({});
      const PageContext context{BrowseHost{&chooser, {}, {}}, browse, drives};
      result = draw_indexes_page(page, edited, context);
    });
    return result;
  }

  testing::LanguageScope language{GetParam()};
  testing::ImGuiFixture im;
  HandChooser chooser;
  std::optional<FolderBrowse> browse;
  const std::vector<std::string> drives{"/", "/media/usb"};
  IndexesPageState page;
  Settings edited;
};

TEST_P(IndexesPageTest, ChooserAnswersLandWhereTheyWereAsked) {
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(frame().show_exclusions);

  ASSERT_TRUE(start_folder_browse(browse, BrowseHost{&chooser, {}, {}}, "index_folder"));
  frame();
  EXPECT_EQ(edited.index_folder, "");
  chooser.last->give(ChooserAnswer{ChooserOutcome::chosen, "/srv/idx", {}});
  frame();
  EXPECT_EQ(edited.index_folder, "/srv/idx");
  EXPECT_EQ(edited.folders.size(), 2u);
  EXPECT_FALSE(browse.has_value());

  // The Folders list's Browse: / is a ticked drive, so /data/x is covered by it.
  ASSERT_TRUE(start_folder_browse(browse, BrowseHost{&chooser, {}, {}}, "folders"));
  chooser.last->give(ChooserAnswer{ChooserOutcome::chosen, "/data/x/", {}});
  frame();
  EXPECT_EQ(edited.folders.size(), 2u);
  EXPECT_FALSE(page.message.empty());
  EXPECT_EQ(edited.index_folder, "/srv/idx");
  frame();
}

INSTANTIATE_TEST_SUITE_P(Languages, IndexesPageTest, ::testing::Values(UiLanguage::english, UiLanguage::arabic));

}  // namespace
}  // namespace nv
