// The Preferences window's plain decisions: its size, the openers, what a
// result means, and the rebase of Apply and OK onto the settings in force.
#include "ui/dialogs/preferences/preferences_model.h"

#include <gtest/gtest.h>

#include "ui/dialogs/preferences/exclusions_model.h"

namespace nv {
namespace {

// The rows agree with a width of the area less 40, held within 240 to 560, and a height of the
// area less 80, held within 200 to 470. For {500, 400} that gives {460, 320}; for {200, 100} both
// differences fall below the lower bounds.
TEST(PreferencesModel, SizeFollowsTheMainWindowWithinItsBounds) {
  struct Case {
    ImVec2 area, window;
    float scroll;
  };
  const Case cases[] = {
      {{1000, 640}, {560, 470}, 360},  // both clamped at the top
      {{420, 240}, {380, 200}, 90},    // the smallest main window
      {{200, 100}, {240, 200}, 90},    // smaller than allowed: the lower bounds
      {{500, 400}, {460, 320}, 210},
  };
  for (const Case& c : cases) {
    const ImVec2 size = preferences_window_size(c.area);
    EXPECT_EQ(size.x, c.window.x) << c.area.x;
    EXPECT_EQ(size.y, c.window.y) << c.area.y;
    // The scroll height follows from the window's height after clamping, not from the area: 470
    // gives 360 and 320 gives 210, which is 110 less in both.
    EXPECT_EQ(preferences_scroll_height(size.y), c.scroll) << c.area.y;
  }
  // The smallest window height above is 200, so this floor is reached only by a direct call: 150
  // less 110 would be 40.
  EXPECT_EQ(preferences_scroll_height(150), 80) << "never below 80";
}

// Runs each opener twice, once on a window already open with an unsaved edit and once on an empty
// slot, because an opener that keeps edits has nothing to keep in the second case.
TEST(PreferencesModel, OpenersReplaceOrKeepAnOpenWindow) {
  Settings in_force = default_settings();
  // The number 7 marks the settings in force and 99 the unsaved edit, so the value found
  // afterwards tells whether the state was kept or built anew.
  in_force.history_limit = 7;
  struct Case {
    PreferencesOpener opener;
    bool keeps_edits;
    std::uint8_t tab;
    bool confirm;
  };
  // The shortcut leaves the open window as it is, on tab 1, and the exclusions opener keeps the
  // edits but moves to tab 2. The other three start over on tab 0, and clear_history also raises
  // its confirmation.
  const Case cases[] = {
      {PreferencesOpener::tools_menu, false, 0, false},   {PreferencesOpener::shortcut, true, 1, false},
      {PreferencesOpener::history_off, false, 0, false},  {PreferencesOpener::clear_history, false, 0, true},
      {PreferencesOpener::exclusions, true, 2, false},
  };
  for (const Case& c : cases) {
    // Tab 1 is neither the starting tab 0 nor the exclusions tab 2, so a kept tab cannot be
    // mistaken for a reset one.
    std::optional<PreferencesState> slot = fresh_preferences(in_force, 1);
    slot->edited.history_limit = 99;
    open_preferences(slot, in_force, c.opener);
    // This must be an ASSERT: the lines below dereference the slot, which is undefined for an
    // empty optional.
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->edited.history_limit, c.keeps_edits ? 99u : 7u) << static_cast<int>(c.opener);
    EXPECT_EQ(slot->tab, c.tab) << static_cast<int>(c.opener);
    EXPECT_EQ(slot->clear_history_confirm, c.confirm) << static_cast<int>(c.opener);

    std::optional<PreferencesState> closed;
    open_preferences(closed, in_force, c.opener);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->edited, in_force);
    EXPECT_EQ(closed->base, in_force);
    // With no window open the shortcut has no tab to keep, so it lands on 0 here although it gave
    // 1 above.
    EXPECT_EQ(closed->tab, c.opener == PreferencesOpener::exclusions ? 2 : 0);
  }
}

// The function changes the existing state in place: the rule text, its kind, the tab and the focus
// request are set, while the edited settings stay.
TEST(PreferencesModel, CustomRuleReplacesARuleBeingTypedAndKeepsEdits) {
  PreferencesState s = fresh_preferences(default_settings(), 1);
  s.edited.dark_mode = true;
  open_exclusion_rule_in_preferences(s, "first", /*folder=*/false);
  // Imitates the user typing on after the first call. The second call must overwrite this text,
  // not append to it or keep it.
  s.pending_rule = "first, edited";
  open_exclusion_rule_in_preferences(s, "Build Output", /*folder=*/true);
  EXPECT_EQ(s.tab, 2);
  EXPECT_EQ(s.pending_rule, "Build Output");
  // Kind 1 is a folder rule, the value with which add_pending_rule() puts the text into
  // exclude_folders; the first call asked for a file rule, so the kind has to change too.
  EXPECT_EQ(s.pending_rule_kind, 1);
  EXPECT_TRUE(s.focus_pending_rule);
  EXPECT_TRUE(s.edited.dark_mode);
}

// Applying and closing are independent answers, and the four results cover all four combinations.
// Cancel yields no settings to apply even though the state holds an edit.
TEST(PreferencesModel, ResultsMapToApplyCloseOrNothing) {
  Settings in_force = default_settings();
  PreferencesState s = fresh_preferences(in_force, 0);
  s.edited.dark_mode = true;
  struct Case {
    PreferencesResult result;
    bool applies, closes;
  };
  for (const Case& c : {Case{PreferencesResult::open, false, false}, Case{PreferencesResult::apply, true, false},
                        Case{PreferencesResult::ok, true, true}, Case{PreferencesResult::cancel, false, true}}) {
    const PreferencesOutcome out = preferences_outcome(c.result, s, in_force);
    EXPECT_EQ(out.apply.has_value(), c.applies) << static_cast<int>(c.result);
    EXPECT_EQ(out.close, c.closes) << static_cast<int>(c.result);
    // For open and cancel the optional is empty, so it may be read only behind this check.
    if (out.apply) {
      EXPECT_TRUE(out.apply->dark_mode);
    }
  }
}

// Every field the window changed comes through, and nothing else: a field
// left out of the rebase would either never apply or revert changes made
// elsewhere.
TEST(PreferencesRebase, EveryFieldTakesTheWindowsChangeOnly) {
  const Settings base = default_settings();
  // Each value set below has to differ from its default to prove anything. A new member of
  // Settings needs a line here too: left at its default on all sides, it could be missing from the
  // rebase without failing this test.
  Settings changed = base;
  changed.language = "ar";
  changed.index_folder = "/data/idx";
  changed.skip_drives = {"/media/usb"};
  changed.folders = {"/srv/a"};
  changed.exclude_folders = {"node_modules"};
  changed.exclude_files = "*.tmp";
  changed.only_files = "*.pdf";
  changed.servers = {ServerRecord{}};
  changed.legacy_exclusion_fingerprint = "v1|x";
  changed.history_limit = 9;
  changed.index_memory_mb = 512;
  changed.exclusion_presets_version = 0;
  // Flipping makes each flag differ from the base whatever its default is; setting them all to
  // true would leave some unchanged.
  for (bool* flag : {&changed.dark_mode, &changed.striped_rows, &changed.group_identical, &changed.arabic_loose,
                     &changed.keep_history, &changed.check_on_startup, &changed.indexing_paused,
                     &changed.all_fixed_drives, &changed.skip_rules_enabled, &changed.skip_hidden,
                     &changed.skip_system, &changed.skip_build_folders, &changed.preset_temporary,
                     &changed.preset_application, &changed.preset_system, &changed.preset_notice_pending,
                     &changed.look_inside_packages, &changed.index_archives}) {
    *flag = !*flag;
  }
  // The arguments are the settings in force, the settings when the window opened, and the window's
  // edited copy. Here only the third differs, so all of it must come through.
  EXPECT_EQ(rebase_preferences(base, base, changed), changed) << "all the window's changes";
  // Now only the settings in force differ. A field copied from the edited copy without comparing
  // it with the base would fall back to its old value here.
  EXPECT_EQ(rebase_preferences(changed, base, base), changed) << "all made elsewhere, none by the window";
}

// Lists are merged item by item: the window's removals and additions are worked out against the
// opened settings and then carried out on the current ones.
TEST(PreferencesRebase, ChangesMadeElsewhereWhileOpenSurviveApply) {
  Settings opened = default_settings();
  opened.exclude_folders = {"cache", "old"};
  opened.exclude_files = "*.tmp;literal-name:61";
  opened.skip_rules_enabled = true;

  // The window removes "old" and the pattern *.tmp, adds "build" and *.bak.
  Settings edited = opened;
  edited.exclude_folders = {"cache", "build"};
  // Replaces the pattern part only, so literal-name:61 stays in the edited text and does not count
  // as removed by the window.
  edited.exclude_files = exclude_files_with_patterns(opened.exclude_files, "*.bak");
  edited.dark_mode = true;

  // Meanwhile the results excluded a folder and a file, and View toggled grouping.
  Settings current = opened;
  current.exclude_folders.push_back("literal-path:2f78");
  // The leading ";" separates the new rule from the text before it, giving three items: *.tmp,
  // literal-name:61 and literal-name:62.
  current.exclude_files += ";literal-name:62";
  current.group_identical = true;

  const Settings applied = rebase_preferences(current, opened, edited);
  // Current is {cache, old, literal-path:2f78}; taking out "old" and appending "build" gives this
  // order, with the folder excluded meanwhile kept in its place.
  EXPECT_EQ(applied.exclude_folders, (std::vector<std::string>{"cache", "literal-path:2f78", "build"}));
  // Comparing the split items leaves the exact separators open. The pattern *.tmp goes, both
  // literal rules stay and *.bak joins at the end.
  EXPECT_EQ(split_rule_list(applied.exclude_files),
            (std::vector<std::string>{"literal-name:61", "literal-name:62", "*.bak"}));
  EXPECT_TRUE(applied.group_identical) << "the View toggle stays";
  EXPECT_TRUE(applied.dark_mode);

  // Unticking "Enable exclude list" is a change like any other.
  Settings off = opened;
  off.skip_rules_enabled = false;
  EXPECT_FALSE(rebase_preferences(current, opened, off).skip_rules_enabled);
  // An exclude_files text the window did not touch stays byte for byte.
  Settings untouched = opened;
  // Splitting and joining this text would turn " , " into ";". As the opened and edited texts are
  // equal, the current one has to be taken over whole.
  current.exclude_files = "a.txt , b.txt";
  EXPECT_EQ(rebase_preferences(current, opened, untouched).exclude_files, "a.txt , b.txt");
}

// The code must match exactly: "EN" and "ar " with its trailing blank are neither folded nor
// trimmed, and they fall back to the automatic text like an empty or unknown code.
TEST(PreferencesModel, LanguageClosedTextAndItsMarkDiffer) {
  EXPECT_EQ(language_closed_text("en"), "English");
  EXPECT_EQ(language_closed_text("ar"), "Arabic");
  for (const char* other : {"auto", "", "EN", "fr", "ar "}) {
    EXPECT_EQ(language_closed_text(other), "Automatic (system language)") << other;
  }
}

}  // namespace
}  // namespace nv
