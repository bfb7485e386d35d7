// --lang, --dark and --light hold for one run and never reach NelvoFind.ini;
// the --show values open what they name.
#include "ui/state/run_overrides.h"

#include <gtest/gtest.h>

#include "core/settings/settings_file.h"
#include "ui/app/app_fixture.h"

namespace nv {
namespace {

TEST(RunOverrides, OverrideUntilTheUserChangesThatSetting) {
  Settings s = default_settings();
  // Both overrides are set at the start: Arabic as the language and the dark theme. The steps
  // below take them away one at a time.
  RunOverrides o{std::string("ar"), true};
  EXPECT_EQ(effective_language(s, o), "ar");
  EXPECT_TRUE(effective_dark_mode(s, o));

  Settings paused = s;
  paused.indexing_paused = true;
  // The settings before and after a change are compared, and an override ends when the setting it
  // covers differs between the two. Here only indexing_paused differs, so both overrides stay.
  settle_run_overrides(o, s, paused);
  EXPECT_EQ(effective_language(paused, o), "ar") << "another setting changed: the override stays";

  Settings english = paused;
  english.language = "en";
  // The language changed, so its override ends and "en" from the settings applies. The theme
  // setting is the same on both sides, so the dark override outlives this step.
  settle_run_overrides(o, paused, english);
  EXPECT_EQ(effective_language(english, o), "en");
  EXPECT_TRUE(effective_dark_mode(english, o));
  Settings dark = english;
  dark.dark_mode = true;  // the user picked the dark theme too
  settle_run_overrides(o, english, dark);
  // The effective theme is dark before and after, so it cannot show whether the override ended.
  // That is why the override itself is checked here; the dark theme now comes from the settings.
  EXPECT_FALSE(o.dark_mode);
  EXPECT_TRUE(effective_dark_mode(dark, o));
}

using CreateApp = test::AppFixture;

TEST_F(CreateApp, LanguageAndThemeOfThisRunAreNeverSaved) {
  Settings s = tree_settings();
  s.preset_notice_pending = true;  // makes the start-up save write the file
  write_settings_file(s);
  AppCreator creator;
  creator.language = "ar";
  creator.theme = ThemeChoice::dark;
  app = create_app(creator, AppToolkit{nullptr, {}, host.clock});
  EXPECT_EQ(ui_language(), UiLanguage::arabic);
  EXPECT_TRUE(app_dark_mode(*app));
  // The running language is Arabic while the settings still say "auto": the override is kept
  // beside the settings and not written into them, so a later save has nothing of it to store.
  EXPECT_EQ(app->settings.language, "auto");
  EXPECT_FALSE(app->settings.dark_mode);
  EXPECT_TRUE(app->window.preset_banner);
  app.reset();  // joins the start-up save
  // The file is read back only after the object is gone, because the start-up save may still be
  // running until then.
  Settings saved = load_settings();
  EXPECT_EQ(saved.language, "auto");
  EXPECT_FALSE(saved.dark_mode);
  // The test wrote this flag as true, so reading false proves that the start-up save did rewrite
  // the file. Without it, the two checks above could pass on the file as the test left it.
  EXPECT_FALSE(saved.preset_notice_pending);
}

// --lang used to take effect only after the start, so the texts made during
// it stayed in the language of the settings.
TEST_F(CreateApp, StartupNoticeWasInTheSettingsLanguageDespiteLang) {
  // Both directions are tried, with the run's language differing from the one in the settings, so
  // a notice made from the settings' language fails in either case.
  const struct {
    const char* settings_language;
    const char* run_language;
    const char* notice;
  } cases[] = {{"en", "ar", "بدء العمليات في الخلفية..."}, {"ar", "en", "Starting background workers..."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run_language);
    Settings s = tree_settings();
    s.language = c.settings_language;
    write_settings_file(s);
    AppCreator creator;
    creator.language = c.run_language;
    app = create_app(creator, AppToolkit{nullptr, {}, host.clock});
    EXPECT_EQ(app->window.notice, c.notice);
    EXPECT_EQ(app->settings.language, c.settings_language);
    // Destroying the object joins its start-up save, so that save cannot land on the settings file
    // the next round writes.
    app.reset();
  }
}

TEST_F(CreateApp, LanguageValueIsExact) {
  write_settings_file(tree_settings());
  AppCreator creator;
  // The value is compared with its case: "AR" is not taken as "ar", and the language stays
  // automatic instead of becoming Arabic.
  creator.language = "AR";
  app = create_app(creator, AppToolkit{nullptr, {}, host.clock});
  EXPECT_EQ(ui_language(), UiLanguage::automatic);
}

TEST_F(CreateApp, ShowValues) {
  write_settings_file(tree_settings());
  // The outcome can depend on demo as well as on the show value: "paused" pauses indexing with
  // demo and leaves it running without. The predicate looks at the finished object, since the
  // values open different things.
  struct Case {
    const char* show;
    bool demo;
    std::function<bool(const MainApp&)> opened;
  };
  const Case cases[] = {
      {"about", false, [](const MainApp& a) { return a.window.about_open && !a.window.licences_open; }},
      {"licences", false, [](const MainApp& a) { return a.window.about_open && a.window.licences_open; }},
      {"guide", false, [](const MainApp& a) { return a.window.advanced_search.open && a.window.advanced_search.tab == 1; }},
      {"advanced", false, [](const MainApp& a) { return a.window.advanced_search.open && a.window.advanced_search.tab == 0; }},
      {"prefs-exclude", false, [](const MainApp& a) { return a.window.preferences && a.window.preferences->tab == 2; }},
      {"paused", true, [](const MainApp& a) { return a.settings.indexing_paused && a.jobs.live_worker->progress->paused->load(); }},
      {"paused", false, [](const MainApp& a) { return !a.settings.indexing_paused; }},
      {"recents", true, [](const MainApp& a) { return a.search.recent_open; }},
      {"progress", true, [](const MainApp& a) { return a.jobs.index_job && a.jobs.index_job->state == 1 && a.jobs.index_job->progress->count == 892123; }},
  };
  // The settings file is written once, before the loop, and the rounds share it. The "paused" case
  // without demo follows the one with demo, so it would also notice a pause that the demo run had
  // saved.
  for (const Case& c : cases) {
    AppCreator creator;
    creator.show_target = c.show;
    creator.demo = c.demo;
    app = create_app(creator, AppToolkit{nullptr, {}, host.clock});
    EXPECT_TRUE(c.opened(*app)) << c.show << (c.demo ? " --demo" : "");
    if (app->jobs.index_job) app->jobs.index_job.reset();
    app.reset();
  }
}

TEST(FirstRun, OnlyWithoutASettingsFileAndOutsideScreenshotAndDemoRuns) {
  EXPECT_TRUE(is_first_run(AppStart{}, /*settings_file_readable=*/false));
  EXPECT_FALSE(is_first_run(AppStart{}, true));
  // One reason is enough to rule out a first run: here it is the screenshot path in the first
  // field, on the next line the demo flag in the third. In both calls the settings file is
  // unreadable, so nothing else can give the false.
  EXPECT_FALSE(is_first_run(AppStart{std::string("shot.png"), "", false, std::nullopt}, false));
  EXPECT_FALSE(is_first_run(AppStart{std::nullopt, "", true, std::nullopt}, false));
}

TEST_F(CreateApp, HistoryLimitIsCappedAt200) {
  Settings s = tree_settings();
  // The file may hold more than the cap. The limit is cut when the history is set up at the start,
  // so 500 becomes 200.
  s.history_limit = 500;
  write_settings_file(s);
  app = create_app(AppCreator{}, AppToolkit{nullptr, {}, host.clock});
  EXPECT_EQ(app->search.history.limit, 200u);
}

}  // namespace
}  // namespace nv
