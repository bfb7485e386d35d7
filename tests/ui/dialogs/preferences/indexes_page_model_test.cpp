// The Indexes page's rules without a display: covering drives, the drive
// boxes with ASCII case, the index folder's "Browse..." answer, and the values
// cached per opening or per text of the database field.
#include "ui/dialogs/preferences/indexes_page_model.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scan/memory_limit.h"
#include "ui/dialogs/folder_list/folder_list_edit.h"
#include "ui/i18n/language_scope.h"

namespace nv {
namespace {

using Texts = std::vector<std::string>;

// The result is the drive list filtered by the skipped entries, in the order of `drives` and with
// the drives' own spelling.
TEST(IndexesPage, CoveringDrivesFollowTheBoxesAndTheMasterSwitch) {
  const Texts drives{"/", "/media/usb", "/data"};
  struct Case {
    const char* name;
    bool all_fixed;
    Texts skip;
    Texts covering;
  };
  // In the third row "/DATA" takes out "/data" although the case differs, while "/elsewhere"
  // matches no drive and has no effect. In the last row nothing is skipped, so the empty result
  // comes from the switch alone.
  const Case cases[] = {
      {"all drives", true, {}, {"/", "/media/usb", "/data"}},
      {"skipped with another letter case", true, {"/MEDIA/USB"}, {"/", "/data"}},
      {"non-drive entries are ignored", true, {"/elsewhere", "/DATA"}, {"/", "/media/usb"}},
      {"master switch off covers nothing", false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.all_fixed_drives = c.all_fixed;
    s.skip_drives = c.skip;
    EXPECT_EQ(covering_drives(s, drives), c.covering);
  }
}

// Follows one folder through both functions: covering_drives() decides what counts as covered, and
// prefs_folder_add() acts on that list.
TEST(IndexesPage, CoveringDrivesDecideWhatTheFoldersListTakes) {
  testing::LanguageScope english(UiLanguage::english);
  // The first half relies on a default Settings having all_fixed_drives on and "/" not skipped;
  // otherwise nothing would cover the Music folder.
  Settings s;
  const Texts drives{"/", "/media/usb"};
  std::optional<std::size_t> selection;
  std::string message;
  {
    const Texts covering = covering_drives(s, drives);
    // The list edits s.folders in place and points at `covering`, so the vector must be declared
    // first and live as long as the list.
    FolderListRefs list{s.folders, selection, message, &covering};
    // False means that nothing was added; the reason is left in `message`.
    EXPECT_FALSE(prefs_folder_add(list, "/home/anna/Music"));
    EXPECT_EQ(message,
              "/home/anna/Music is already indexed as part of /, so it is not indexed twice. To search only there, "
              "add parent:\"/home/anna/Music\" to the search.");
  }
  s.all_fixed_drives = false;  // the covering test is skipped
  // The covering list is a snapshot of the settings, so it has to be computed again after the
  // switch changed; the earlier one would still hold "/".
  const Texts covering = covering_drives(s, drives);
  FolderListRefs list{s.folders, selection, message, &covering};
  EXPECT_TRUE(prefs_folder_add(list, "/home/anna/Music"));
  EXPECT_EQ(s.folders, Texts{"/home/anna/Music"});
  // A successful addition also clears the refusal that the first attempt left in the same string.
  EXPECT_EQ(message, "");
}

// The settings store the drives that are not ticked, so ticking removes entries from skip_drives
// and unticking adds one.
TEST(IndexesPage, DriveToggleIgnoresAsciiCase) {
  Settings s;
  // Two spellings of one drive stand around an unrelated entry: stopping at the first match would
  // leave the drive unticked, and removing too much would lose "/other".
  s.skip_drives = {"/MEDIA/USB", "/other", "/media/usb"};
  EXPECT_FALSE(drive_ticked(s, "/media/usb"));
  set_drive_ticked(s, "/media/usb", true);  // every spelling of it goes
  EXPECT_EQ(s.skip_drives, (Texts{"/other"}));
  EXPECT_TRUE(drive_ticked(s, "/media/usb"));
  set_drive_ticked(s, "/media/usb", false);
  EXPECT_EQ(s.skip_drives, (Texts{"/other", "/media/usb"}));
  set_drive_ticked(s, "/Media/USB", false);  // unticked twice: still listed once
  // The earlier spelling is replaced and not merely found, so the entry now reads as the latest
  // call wrote it.
  EXPECT_EQ(s.skip_drives, (Texts{"/other", "/Media/USB"}));
}

// This field takes a path as it comes, unlike the folder lists, which trim slashes and refuse "|".
// What both refuse is a line break or text that is not valid UTF-8.
TEST(IndexesPage, IndexFolderBrowseTakesOnlyWhatTheSettingsFileKeeps) {
  testing::LanguageScope english(UiLanguage::english);
  struct Case {
    const char* name;
    ChooserAnswer answer;
    std::string folder;  // index_folder afterwards
    bool error;
  };
  // The first row ends in a slash and a blank, and both must survive. The "unavailable" row counts
  // as an error because "no portal" has to reach the user, while a cancel stays silent.
  const Case cases[] = {
      {"chosen, nothing trimmed", {ChooserOutcome::chosen, "/srv/idx/ ", {}}, "/srv/idx/ ", false},
      {"a bar is fine in a single text", {ChooserOutcome::chosen, "/srv/a|b", {}}, "/srv/a|b", false},
      {"not UTF-8 refused", {ChooserOutcome::chosen, "/srv/caf\xE9", {}}, "/old", true},
      {"line break refused", {ChooserOutcome::chosen, "/srv/a\nb", {}}, "/old", true},
      {"cancel keeps it", {ChooserOutcome::cancelled, {}, {}}, "/old", false},
      {"unavailable says so", {ChooserOutcome::unavailable, {}, "no portal"}, "/old", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    // Starting from a non-empty folder tells a kept value from one that a refusal or cancel has
    // wiped.
    s.index_folder = "/old";
    std::string error;
    take_index_folder_choice(s, error, c.answer);
    EXPECT_EQ(s.index_folder, c.folder);
    EXPECT_EQ(!error.empty(), c.error) << error;
  }
}

// The counter shows what the returned text cannot: the second call with the same folder has to
// reuse the stored note, so the count stays at 1 until the folder changes.
TEST(IndexesPage, IndexFileNoteIsComputedOncePerFieldText) {
  testing::LanguageScope english(UiLanguage::english);
  IndexesPageCache cache;
  Settings s;
  s.index_folder = "/srv/idx";
  EXPECT_EQ(cache.index_file_note(s), "Index file: /srv/idx/index.bin");
  EXPECT_EQ(cache.index_file_note(s), "Index file: /srv/idx/index.bin");
  EXPECT_EQ(cache.note_computations(), 1u);
  s.index_folder = "/srv/idx2";  // a keystroke
  EXPECT_EQ(cache.index_file_note(s), "Index file: /srv/idx2/index.bin");
  EXPECT_EQ(cache.note_computations(), 2u);
  {
    testing::LanguageScope arabic(UiLanguage::arabic);  // Apply switched the language
    // The folder is still /srv/idx2, so a cache keyed on the folder alone would return the English
    // note without the direction marks. The language has to be part of what makes a note stale.
    EXPECT_NE(cache.index_file_note(s).find("\xE2\x81\xA6/srv/idx2/index.bin\xE2\x81\xA9"), std::string::npos);
  }
  // The expected number is computed from default_index_memory_limit() in place of a fixed figure,
  // so the test holds for whatever limit that function returns, provided it returns the same one
  // on each call here.
  EXPECT_EQ(cache.automatic_memory_mb(), default_index_memory_limit() / kMiB);
  EXPECT_EQ(cache.automatic_memory_note(), "Automatic now: " + std::to_string(default_index_memory_limit() / kMiB) +
                                               " MB. A scan stops at the limit and keeps what it has indexed.");
}

TEST(IndexesPage, DefaultIndexFolderNamesTheSettingsFolder) {
  testing::LanguageScope english(UiLanguage::english);
  IndexesPageCache cache;
  Settings s;  // "Default" empties the field
  // An empty index_folder resolves to the settings folder. The test asks the cache for that folder
  // because its path depends on where the test runs.
  EXPECT_EQ(cache.index_file_note(s), "Index file: " + cache.settings_folder() + "/index.bin");
}

}  // namespace
}  // namespace nv
