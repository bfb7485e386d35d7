// The edits of a folder list without a display: what "Add", Enter, the
// chooser's answer and "Remove" do to the items, the entry, the selection and
// the message, in the Folders list's mode (covering drives, outcome texts)
// and in the plain mode of "Exclude folders".
#include "ui/dialogs/folder_list/folder_list_edit.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/i18n/language_scope.h"

namespace nv {
namespace {

using Items = std::vector<std::string>;

// The state one edit works on, owned by value so that a case can be copied and changed without
// touching the table. A test edits it through refs() and then reads the results back from these
// same members.
struct ListData {
  Items items;
  std::optional<std::size_t> selection;
  std::string entry;
  std::string message;
  // An engaged but empty list is still folder mode, with no drive covering anything. An empty
  // optional is plain mode, so test the optional and not the vector's size.
  std::optional<Items> covering;  // set: folder mode

  // The result leads back into this object, so it must not outlive the ListData it came from.
  // Folder mode is signalled by a non-null pointer to the covering list, and plain mode by
  // nullptr.
  FolderListRefs refs() { return FolderListRefs{items, selection, message, covering ? &*covering : nullptr}; }
};

// The third member stays empty here; it is the text that the "chooser unavailable" case expects
// back as the message.
ChooserAnswer chosen(std::string path) { return ChooserAnswer{ChooserOutcome::chosen, std::move(path), {}}; }

// A row of the table: `act` runs on a copy of `before`, and the four members after it are the
// expected state. They are declared in the order items, entry, selection, message, which differs
// from ListData, so take care when adding a row.
struct EditCase {
  const char* name;
  ListData before;
  std::function<void(ListData&)> act;
  Items items;
  std::string entry;
  std::optional<std::size_t> selection;
  std::string message;
};

// The entry goes in beside the refs because refs() does not carry it. An accepted or already
// listed text empties d.entry, while a blank or refused one leaves it as typed.
void add_entry(ListData& d) {
  FolderListRefs refs = d.refs();
  folder_list_add_entry(refs, d.entry);
}
// Builds an action for the table. The path is captured by value because the lambda runs later, in
// the loop, when the parameter is long gone. The entry is not handed over, which is why a
// half-typed text such as "kept" outlasts a chooser answer.
auto choose(std::string path) {
  return [path](ListData& d) {
    FolderListRefs refs = d.refs();
    folder_list_take_chosen(refs, chosen(path));
  };
}
// Removes by d.selection, an index into the items as they are at the time of the call, not a
// remembered folder.
void remove_selected(ListData& d) {
  FolderListRefs refs = d.refs();
  folder_list_remove(refs);
}

// The last {} leaves `covering` disengaged, so the edit runs without covering checks or outcome
// texts.
ListData plain(Items items, std::string entry = {}) { return ListData{std::move(items), {}, std::move(entry), {}, {}}; }
// Moving a vector in engages `covering` even when that vector is empty, so folders({}, {}) and
// plain({}) are different modes.
ListData folders(Items items, Items covering, std::string entry = {}) {
  return ListData{std::move(items), {}, std::move(entry), {}, std::move(covering)};
}

// One table runs both modes through the same three actions, so a rule that holds in one mode only
// shows up as a pair of rows. The duplicate "node_modules" is dropped silently in plain mode,
// whereas "/data/" in folder mode reports that /data is already in the list.
TEST(FolderListEdit, AddChooseAndRemoveInBothModes) {
  // The expected messages are whole English sentences, so this scope has to be alive while the
  // edits run.
  testing::LanguageScope english(UiLanguage::english);
  const std::string refused_bar =
      "a|b cannot be kept: the settings file takes no \"|\" or line break in a folder text.";
  // Worked example for folder mode: with /data/a and /data/b listed, adding "/data" takes both
  // out, leaves {"/data"}, empties the entry and names the two replaced folders in the message.
  // The reverse, a folder lying under a covering drive, leaves the items alone and still empties
  // the entry.
  const EditCase cases[] = {
      // Plain mode ("Exclude folders").
      {"blank entry does nothing and keeps its blanks", plain({"x"}, "   "), add_entry, {"x"}, "   ", {}, ""},
      {"absolute value loses trailing slashes", plain({}, "  /tmp//  "), add_entry, {"/tmp"}, "", {}, ""},
      {"relative value keeps its slash", plain({}, "cache/"), add_entry, {"cache/"}, "", {}, ""},
      {"ASCII-case duplicate is not added", plain({"Node_Modules"}, "node_modules"), add_entry, {"Node_Modules"}, "",
       {}, ""},
      {"non-ASCII case is another folder", plain({"\xC3\x84rger"}, "\xC3\xA4rger"), add_entry,
       {"\xC3\x84rger", "\xC3\xA4rger"}, "", {}, ""},
      {"chooser root stays /", plain({}), choose("/"), {"/"}, "", {}, ""},
      {"chooser value trimmed of slashes", plain({}, "kept"), choose("/data/x//"), {"/data/x"}, "kept", {}, ""},
      {"chooser cancel changes nothing", plain({"a"}, "e"),
       [](ListData& d) {
         FolderListRefs refs = d.refs();
         // A default ChooserAnswer stands for the cancel, so its default outcome has to be one
         // that changes neither the items nor the message.
         folder_list_take_chosen(refs, ChooserAnswer{});
       },
       {"a"}, "e", {}, ""},
      {"chooser unavailable says so", plain({"a"}),
       [](ListData& d) {
         FolderListRefs refs = d.refs();
         folder_list_take_chosen(refs, ChooserAnswer{ChooserOutcome::unavailable, {}, "no portal"});
       },
       {"a"}, "", {}, "no portal"},
      // Texts the settings file could not keep: refused, entry kept for correction.
      {"typed bar refused", plain({}, "a|b"), add_entry, {}, "a|b", {}, refused_bar},
      {"chosen non-UTF-8 path refused", plain({}), choose("/data/caf\xE9"), {}, "", {},
       "/data/caf\xEF\xBF\xBD cannot be kept: the settings file takes only folder names in valid UTF-8."},
      {"chosen path with a line break refused", folders({}, {}), choose("/data/a\nb"), {}, "", {},
       "/data/a b cannot be kept: the settings file takes no \"|\" or line break in a folder text."},
      {"a refusal in the Folders list keeps the entry", folders({}, {}, "/x|y"), add_entry, {}, "/x|y", {},
       "/x|y cannot be kept: the settings file takes no \"|\" or line break in a folder text."},
      // Folder mode (the Folders list).
      {"covered by a drive", folders({}, {"/"}, "/home/anna/Music"), add_entry, {}, "", {},
       "/home/anna/Music is already indexed as part of /, so it is not indexed twice. To search only there, add "
       "parent:\"/home/anna/Music\" to the search."},
      {"covering folder replaces listed ones", folders({"/data/a", "/data/b"}, {}, "/data"), add_entry, {"/data"}, "",
       {}, "/data added. The folders inside it are now covered by it: /data/a, /data/b."},
      {"trailing slash: already listed", folders({"/data"}, {}, "/data/"), add_entry, {"/data"}, "", {},
       "/data is already in the list."},
      {"case differs: another folder", folders({"/data"}, {}, "/DATA"), add_entry, {"/data", "/DATA"}, "", {}, ""},
      {"chooser path in folder mode loses its slash", folders({}, {}), choose("/srv/a/"), {"/srv/a"}, "", {}, ""},
      // Remove and a stale selection.
      {"remove the selected row",
       ListData{{"/a", "/b", "/c"}, 1, "", "old message", Items{}}, remove_selected, {"/a", "/c"}, "", {}, ""},
      {"selection past the end removes nothing but clears the message",
       ListData{{"/a/x", "/a/y", "/a/z"}, 2, "/a", "", Items{}},
       [](ListData& d) {
         add_entry(d);  // the covering folder replaces all three rows
         // The list now holds one row, so index 2 lies past its end. The removal has to compare
         // the index with the present size, and it must still clear both the stale selection and
         // the message left by the addition.
         remove_selected(d);
       },
       {"/a"}, "", {}, ""},
      {"selection points at whatever row has that index now",
       ListData{{"/a/x", "/b", "/c", "/d"}, 2, "/a", "", Items{}},
       [](ListData& d) {
         add_entry(d);  // {/b, /c, /d, /a}
         // Adding /a took out /a/x and moved the others up, so index 2, which was /c, is now /d.
         // The removal therefore drops /d and leaves {/b, /c, /a}.
         remove_selected(d);
       },
       {"/b", "/c", "/a"}, "", {}, ""},
      {"a selection survives additions", ListData{{"/a"}, 0, "/b", "", Items{}}, add_entry, {"/a", "/b"}, "", 0, ""},
  };
  // The expectations are shared by all rows, so the trace is what names the failing one. `before`
  // is copied because the table is const and the action changes its argument.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    ListData d = c.before;
    c.act(d);
    EXPECT_EQ(d.items, c.items);
    EXPECT_EQ(d.entry, c.entry);
    EXPECT_EQ(d.selection, c.selection);
    EXPECT_EQ(d.message, c.message);
  }
}

// Looks for fragments instead of comparing whole sentences, so the Arabic wording can change while
// the direction marks around the paths stay pinned.
TEST(FolderListEdit, OutcomeTextsAreIsolatedInArabicAndShowDecodedRules) {
  testing::LanguageScope arabic(UiLanguage::arabic);
  AddFolderOutcome replacing{AddFolderOutcome::Kind::AddedReplacing, {}, {"/data/a", "literal-path:2f612f62"}};
  const std::string text = add_index_folder(replacing, "/data");
  // Each folder sits in its own left-to-right isolate; the machine-made rule shows its path.
  EXPECT_NE(text.find("\xE2\x81\xA6/data\xE2\x81\xA9"), std::string::npos) << text;
  // The comma and blank between the two folders lie outside both isolates, so they follow the
  // direction of the sentence and not that of a path.
  EXPECT_NE(text.find("\xE2\x81\xA6/data/a\xE2\x81\xA9, \xE2\x81\xA6/a/b\xE2\x81\xA9"), std::string::npos) << text;
  // Finding the decoded path is not enough: the stored form of the rule must not appear anywhere
  // else in the message either.
  EXPECT_EQ(text.find("literal-path"), std::string::npos) << text;
  // An outcome with nothing to report gives an empty text even though a folder is named, so a
  // plain addition shows no message.
  EXPECT_EQ(add_index_folder(AddFolderOutcome{}, "/x"), "");

  // The query to type reads left to right as a whole, quotes and all: in a
  // right-to-left sentence "parent:" would otherwise stand after the path.
  const std::string covered =
      add_index_folder(AddFolderOutcome{AddFolderOutcome::Kind::CoveredBy, "/", {}}, "/home/anna");
  // Two isolates are nested here: the inner one closes right after the path, before the closing
  // quote, and the outer one closes after that quote.
  EXPECT_NE(covered.find("\xE2\x81\xA6parent:\"\xE2\x81\xA6/home/anna\xE2\x81\xA9\"\xE2\x81\xA9"),
            std::string::npos)
      << covered;
}

TEST(FolderListEdit, DisplayTextsDecodeMachineMadeRules) {
  // The result has one text per item in the same order, so a row number on display is also an
  // index into the items. An ordinary path passes through unchanged.
  EXPECT_EQ(folder_list_display({"/plain", "literal-path:2f612f62"}), (Items{"/plain", "/a/b"}));
}

}  // namespace
}  // namespace nv
