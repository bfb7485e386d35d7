/*
 * Tests the setup window's choice of what to index, without drawing the window. Settings are
 * turned into tick boxes and a list of other folders, the tests change these, and
 * apply_index_choice turns the result back into settings. The same rule runs through both
 * directions and through adding folders: a root that is already covered by a ticked or listed one
 * is not recorded twice. A fixture provides a temporary home folder and fixes the language,
 * because messages and folder names are compared as text. The last tests cover merging with
 * settings changed elsewhere, refused folder names and the answer of the folder chooser.
 */
#include "ui/dialogs/setup/setup_model.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/hand_chooser.h"
#include "support/temp_dir.h"
#include "ui/i18n/language.h"

namespace nv {
namespace {

using Strings = std::vector<std::string>;

// A home folder holding Documents and Music (and a file named Desktop, which
// is not a folder and so is not offered).
class SetupModel : public ::testing::Test {
 protected:
  // English is set explicitly so that the expected texts do not depend on the machine's language.
  // TearDown hands the choice back, which also undoes the switch to Arabic in one of the tests.
  void SetUp() override {
    set_ui_language(UiLanguage::english);
    std::filesystem::create_directories(home_ + "/Documents");
    std::filesystem::create_directories(home_ + "/Music");
    std::ofstream(home_ + "/Desktop") << "x";
  }
  void TearDown() override { set_ui_language(UiLanguage::automatic); }

  // The trailing slash is added on purpose, so every test using this helper also relies on the
  // home path being trimmed.
  HomeAndUserFolders home() const { return home_with_user_folders_for(home_ + "/"); }
  IndexChoice choice(const Settings& s, Strings drives, bool first_run) const {
    return index_choice_from_settings(s, std::move(drives), first_run, home());
  }
  // Sets the box of the entry with exactly this path. A path that is not in the list changes
  // nothing and reports nothing, so it must be spelled as the choice has it.
  static void tick(std::vector<ChoiceEntry>& entries, std::string_view path, bool on = true) {
    for (ChoiceEntry& e : entries)
      if (e.path == path) e.ticked = on;
  }

  testing::TempDir temp_{"nvfind-setup"};
  // Built from temp_, so it has to be declared after it.
  std::string home_ = temp_ / "home";
};

// On the first run the saved drive setting is ignored and only the whole home folder is ticked.
// Applying that unchanged must give one folder and no drives.
TEST_F(SetupModel, DefaultFirstRunOffersTheHomeFolderAlone) {
  IndexChoice c = choice(default_settings(), {"/", "/media/usb"}, /*first_run=*/true);
  EXPECT_EQ(c.user_folder, home_) << "HOME is trimmed of its trailing /";
  EXPECT_TRUE(c.whole_user_folder);
  EXPECT_EQ(c.user_subfolders, (std::vector<ChoiceEntry>{{home_ + "/Documents", false}, {home_ + "/Music", false}}))
      << "only existing folders, in the fixed order";
  EXPECT_EQ(c.drives, (std::vector<ChoiceEntry>{{"/", false}, {"/media/usb", false}}))
      << "every drive starts unticked on the first run, even with all_fixed_drives on";

  const Settings out = apply_index_choice(c);
  EXPECT_FALSE(out.all_fixed_drives);
  EXPECT_TRUE(out.skip_drives.empty());
  EXPECT_EQ(out.folders, Strings{home_});
  EXPECT_FALSE(nothing_chosen(out));
}

// Each row is built into a choice and applied without edits. The output may differ from the input,
// because covered folders are dropped and paths are normalised.
TEST_F(SetupModel, ChoiceFromSettingsAndBack) {
  struct Case {
    const char* what;
    Strings folders;
    bool all_drives;
    Strings skip;
    Strings drives;
    // The choice as built.
    bool whole;
    std::vector<bool> subs_ticked;  // Documents, Music
    std::vector<bool> drives_ticked;
    Strings others;
    // The record applied unchanged.
    Strings folders_out;
    Strings skip_out;
  };
  const std::string h = home_;
  // With "/MEDIA/USB" skipped and all drives on, the box of /media/usb is unticked and the drive's
  // own spelling is written back. In the last row the choice still holds the home folder and
  // /data, but the ticked / covers both, so no folder is written.
  const Case cases[] = {
      {"the subfolder is not a candidate while the whole user folder is ticked",
       {h, h + "/Documents", "/data"}, false, {}, {"/"},
       true, {true, false}, {false}, {"/data"}, {h, "/data"}, {}},
      {"folders are trimmed before they are compared",
       {" " + h + "/ ", h + "/Music///"}, false, {}, {},
       true, {false, true}, {}, {}, {h}, {}},
      {"subfolders alone, with an outside folder that covers nothing",
       {h + "/Music", "/srv/x"}, false, {}, {},
       false, {false, true}, {}, {"/srv/x"}, {h + "/Music", "/srv/x"}, {}},
      {"skip_drives is compared without regard to ASCII case",
       {}, true, {"/MEDIA/USB"}, {"/", "/media/usb", "/data"},
       false, {false, false}, {true, false, true}, {}, {}, {"/media/usb"}},
      {"a skipped drive that is not mounted now stays skipped",
       {}, true, {"/media/old"}, {"/", "/media/usb"},
       false, {false, false}, {true, true}, {}, {}, {"/media/old"}},
      {"a skipped drive that is not mounted stays skipped with no drive ticked",
       {"/data"}, false, {"/media/old"}, {"/"},
       false, {false, false}, {false}, {"/data"}, {"/data"}, {"/media/old"}},
      {"a ticked / covers the home folder and every other folder",
       {h, "/data"}, true, {}, {"/"},
       true, {false, false}, {true}, {"/data"}, {}, {}},
  };
  for (const Case& c : cases) {
    Settings s = default_settings();
    s.folders = c.folders;
    s.all_fixed_drives = c.all_drives;
    s.skip_drives = c.skip;
    const IndexChoice ch = choice(s, c.drives, /*first_run=*/false);
    EXPECT_EQ(ch.whole_user_folder, c.whole) << c.what;
    // The sizes are asserted before indexing, here and for the drives, because a shorter list
    // would be read past its end.
    ASSERT_EQ(ch.user_subfolders.size(), 2u) << c.what;
    EXPECT_EQ(ch.user_subfolders[0].ticked, c.subs_ticked[0]) << c.what;
    EXPECT_EQ(ch.user_subfolders[1].ticked, c.subs_ticked[1]) << c.what;
    ASSERT_EQ(ch.drives.size(), c.drives_ticked.size()) << c.what;
    for (std::size_t i = 0; i < ch.drives.size(); ++i) {
      EXPECT_EQ(ch.drives[i].path, c.drives[i]) << c.what;
      EXPECT_EQ(ch.drives[i].ticked, c.drives_ticked[i]) << c.what << " drive " << c.drives[i];
    }
    EXPECT_EQ(ch.other_folders, c.others) << c.what;

    const Settings out = apply_index_choice(ch);
    EXPECT_EQ(out.folders, c.folders_out) << c.what;
    EXPECT_EQ(out.skip_drives, c.skip_out) << c.what;
    // The flag is derived from the boxes: it is on as soon as one drive is ticked, and the
    // unticked ones go into skip_drives.
    EXPECT_EQ(out.all_fixed_drives, std::find(c.drives_ticked.begin(), c.drives_ticked.end(), true) !=
                                        c.drives_ticked.end())
        << c.what;
  }
}

TEST_F(SetupModel, DriveBoxesDecideAllFixedDrivesAndSkipDrives) {
  Settings s = default_settings();
  // With no folders in the settings the home folder is not ticked either, so the drives alone
  // decide whether anything is chosen.
  s.folders.clear();
  IndexChoice c = choice(s, {"/", "/data", "/media/usb"}, /*first_run=*/false);
  for (ChoiceEntry& d : c.drives) d.ticked = false;
  tick(c.drives, "/data");
  Settings out = apply_index_choice(c);
  EXPECT_TRUE(out.all_fixed_drives);
  EXPECT_EQ(out.skip_drives, (Strings{"/", "/media/usb"})) << "only the unticked drives are recorded";

  // With the last drive unticked the flag goes off and the skip list is emptied; listing all three
  // drives as skipped would say nothing more.
  tick(c.drives, "/data", false);
  out = apply_index_choice(c);
  EXPECT_FALSE(out.all_fixed_drives);
  EXPECT_TRUE(out.skip_drives.empty());
  EXPECT_TRUE(nothing_chosen(out));
  EXPECT_TRUE(c.drives[1].path == "/data" && !c.drives[1].ticked) << "applying changes nothing in the choice";
}

// The confirm button depends on nothing_chosen of the applied settings. Folders, drives and
// servers each count, so the test starts with none and adds one kind at a time.
TEST_F(SetupModel, WhatEnablesTheConfirmButton) {
  Settings s = default_settings();
  s.folders.clear();
  s.all_fixed_drives = false;
  IndexChoice c = choice(s, {}, /*first_run=*/false);
  EXPECT_TRUE(nothing_chosen(apply_index_choice(c)));

  c.settings.servers.push_back(parse_server_address("sftp://u@example.org:22/data").value());
  EXPECT_FALSE(nothing_chosen(apply_index_choice(c))) << "a server alone is a choice";

  c.settings.servers.clear();
  // A ticked subfolder is written only because the whole home folder is off here, as the settings
  // list no folder.
  tick(c.user_subfolders, home_ + "/Music");
  EXPECT_EQ(apply_index_choice(c).folders, Strings{home_ + "/Music"});
}

// Without a home folder the whole-folder box stays ticked but has an empty path. That path must
// neither be written to the settings nor be taken as the parent of every folder.
TEST_F(SetupModel, WithoutHomeNothingIsChosenUntilSomethingIs) {
  const HomeAndUserFolders none = home_with_user_folders_for(std::nullopt);
  IndexChoice c = index_choice_from_settings(default_settings(), {"/"}, /*first_run=*/true, none);
  EXPECT_EQ(c.user_folder, "");
  EXPECT_TRUE(c.user_subfolders.empty());
  EXPECT_TRUE(c.whole_user_folder);
  const Settings out = apply_index_choice(c);
  EXPECT_TRUE(out.folders.empty()) << "an empty user folder contributes nothing";
  EXPECT_TRUE(nothing_chosen(out));

  add_folder_to_choice(c, "/data");
  EXPECT_EQ(c.message, "") << "an empty user folder covers nothing";
  EXPECT_EQ(apply_index_choice(c).folders, Strings{"/data"});
  EXPECT_FALSE(nothing_chosen(apply_index_choice(c)));
}

// The steps share one choice, so each starts from the list and message the previous one left. /srv
// replaces /srv/a because it contains it, and /srv/a/b is then refused as already covered.
TEST_F(SetupModel, AddingFolders) {
  struct Step {
    const char* add;
    Strings others;
    std::string message;
  };
  Settings s = default_settings();
  s.folders.clear();
  IndexChoice c = choice(s, {"/"}, /*first_run=*/false);
  c.whole_user_folder = false;
  // The default settings index all fixed drives, which ticks / here. Left on, it would cover every
  // folder the steps add.
  tick_all_drives(c, false);
  const Step steps[] = {
      {"  /srv/a/ ", {"/srv/a"}, ""},
      {"/srv", {"/srv"}, "/srv added. The folders inside it are now covered by it: /srv/a."},
      {"/srv/a/b",
       {"/srv"},
       "/srv/a/b is already indexed as part of /srv, so it is not indexed twice. To search "
       "only there, add parent:\"/srv/a/b\" to the search."},
      {"/srv/", {"/srv"}, "/srv is already in the list."},
      {"   ", {"/srv"}, "/srv is already in the list."},  // blanks change nothing, message kept
  };
  for (const Step& step : steps) {
    add_folder_to_choice(c, step.add);
    EXPECT_EQ(c.other_folders, step.others) << step.add;
    EXPECT_EQ(c.message, step.message) << step.add;
  }

  // An index past the end removes nothing but still empties the message line.
  remove_other_folder(c, 5);
  EXPECT_EQ(c.other_folders, Strings{"/srv"});
  EXPECT_EQ(c.message, "") << "removing empties the message line";
  remove_other_folder(c, 0);
  EXPECT_TRUE(c.other_folders.empty());
}

// Adding a folder looks for a ticked box above it: a drive, the home folder, or a subfolder when
// the home folder is off. If one is found, the list stays empty and the message names it.
TEST_F(SetupModel, CoveringRootsOfTheBoxes) {
  struct Case {
    const char* what;
    bool drive_ticked;
    bool whole;
    bool music_ticked;
    std::string add;
    std::string covering;  // empty: added
  };
  const std::string h = home_;
  const Case cases[] = {
      {"a ticked / covers everything", true, true, false, "/srv", "/"},
      {"the ticked user folder", false, true, false, h + "/Projects", h},
      {"a ticked subfolder while the whole folder is off", false, false, true, h + "/Music/Live", h + "/Music"},
      {"an unticked subfolder covers nothing", false, false, false, h + "/Music/Live", ""},
      {"the subfolders do not count while the whole folder is ticked", false, true, true, "/srv", ""},
  };
  for (const Case& k : cases) {
    Settings s = default_settings();
    s.folders.clear();
    IndexChoice c = choice(s, {"/"}, /*first_run=*/false);
    // The boxes are set directly, overriding what the settings gave, so each row controls all
    // three kinds of root.
    c.drives[0].ticked = k.drive_ticked;
    c.whole_user_folder = k.whole;
    tick(c.user_subfolders, h + "/Music", k.music_ticked);
    add_folder_to_choice(c, k.add);
    if (k.covering.empty()) {
      EXPECT_EQ(c.other_folders, Strings{k.add}) << k.what;
      EXPECT_EQ(c.message, "") << k.what;
    } else {
      EXPECT_TRUE(c.other_folders.empty()) << k.what;
      EXPECT_NE(c.message.find("part of " + k.covering + ""), std::string::npos)
          << k.what << ": " << c.message;
    }
  }
}

// A known folder name is matched as a whole and without regard to case, after a trailing slash is
// dropped and with either kind of separator. "Music Old" only begins with a known name, so it is
// shown as it is.
TEST_F(SetupModel, FolderDisplayName) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/u/DOWNLOADS/", "Downloads"}, {"C:\\Users\\u\\Music", "Music"}, {"/home/u/Projects", "Projects"},
      {"", ""},                           {"/home/u/documents", "Documents"}, {"/home/u/Music Old", "Music Old"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(folder_display_name(in), want) << in;
  set_ui_language(UiLanguage::arabic);
  EXPECT_EQ(folder_display_name("/home/u/Music"), "الموسيقى");
}

// Both copies start from the same settings and change different fields. The result must keep the
// window's fields from chosen and the rest from current, so neither side's changes are lost.
TEST_F(SetupModel, RebaseTakesOnlyTheWindowsFields) {
  Settings opened = default_settings();
  opened.folders = {"/a"};
  Settings chosen = clone_settings(opened);
  chosen.folders = {"/b"};
  chosen.all_fixed_drives = false;
  chosen.skip_drives = {"/x"};
  chosen.preset_system = false;
  chosen.preset_temporary = false;
  chosen.preset_application = false;
  chosen.skip_build_folders = false;
  chosen.index_archives = true;
  chosen.servers.push_back(parse_server_address("sftp://u@example.org:22/data").value());

  // Meanwhile, elsewhere: an exclusion from the results, pause, the theme.
  Settings current = clone_settings(opened);
  current.exclude_folders.push_back("/a/cache");
  current.indexing_paused = true;
  current.dark_mode = true;

  const Settings out = rebase_index_choice(chosen, current);
  // Expected is chosen plus the three fields changed elsewhere. Comparing whole records also
  // catches a field taken from the wrong side.
  Settings want = clone_settings(chosen);
  want.exclude_folders = {"/a/cache"};
  want.indexing_paused = true;
  want.dark_mode = true;
  EXPECT_EQ(out, want);
}

TEST_F(SetupModel, FoldersTheSettingsFileCannotKeepAreRefused) {
  Settings s = default_settings();
  s.folders.clear();
  IndexChoice c = choice(s, {}, /*first_run=*/false);
  c.whole_user_folder = false;
  // A separator character, a line feed and a byte that is not valid UTF-8: each would prevent the
  // path from coming back unchanged.
  for (const std::string& bad : {std::string("/srv/a|b"), std::string("/srv/a\nb"), std::string("/srv/\xff")}) {
    // Cleared for each name, so that the message checked below comes from this refusal and not the
    // one before.
    c.message.clear();
    EXPECT_FALSE(add_folder_to_choice(c, bad)) << bad;
    EXPECT_TRUE(c.other_folders.empty()) << bad;
    EXPECT_FALSE(c.message.empty()) << bad << ": the reason is shown";
  }
}

// Browsing is asynchronous: starting it only records the question, and the answer enters the list
// when take_setup_browse_answer finds one. Calling that earlier must do nothing, so it can be
// polled.
TEST_F(SetupModel, BrowseAnswerIsAddedWhenItComes) {
  testing::HandChooser chooser;
  const BrowseHost host{&chooser, "", {}};
  Settings s = default_settings();
  s.folders.clear();
  IndexChoice c = choice(s, {}, /*first_run=*/false);
  c.whole_user_folder = false;
  c.folder_field = "typed";
  ASSERT_TRUE(start_folder_browse(c.browse, host, std::string(kSetupFolderField)));
  EXPECT_EQ(chooser.questions.at(0).title, "Choose a folder");
  EXPECT_FALSE(folder_browse_enabled(host, c.browse)) << "one question at a time";
  take_setup_browse_answer(c);
  EXPECT_TRUE(c.other_folders.empty()) << "nothing before the answer";

  // The chosen path ends in a slash and is stored without it, so a browsed folder is normalised
  // like a typed one.
  chooser.last->give(ChooserAnswer{ChooserOutcome::chosen, "/srv/chosen/", ""});
  take_setup_browse_answer(c);
  EXPECT_EQ(c.other_folders, Strings{"/srv/chosen"});
  EXPECT_EQ(c.folder_field, "typed") << "the field keeps its text";
}

}  // namespace
}  // namespace nv
