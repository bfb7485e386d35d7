#include <fstream>
#include <string_view>

#include "core/actions/open_folder.h"
#include "core/scan/mounts.h"

#include "ui/actions/result_actions.h"
#include "ui/app/build_app.h"
#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/shell/fonts.h"
#include "ui/state/main_app.h"
#include "ui/widgets/menu_entries.h"

namespace nv {

namespace {

// The sample of --show preview: the demo index's meeting notes, written into
// a fresh subfolder of the private folder and previewed under their name.
void open_sample_preview(MainApp& app) {
  auto slot = prepare_open_file_path(private_open_folder(), "meeting-notes.txt");
  if (!slot) return;
  std::ofstream(slot->file) << "Workshop meeting notes\n"
                               "======================\n\n"
                               "1. Budget 2026: the figures in Budget 2026.xlsx were checked against the site plan.\n"
                               "2. Field recordings are kept beside the photos from the expedition.\n"
                               "3. The release package is ready for review.\n\n"
                               "\u0645\u0644\u062e\u0635: \u062a\u0645\u062a \u0645\u0631\u0627\u062c\u0639\u0629 "
                               "\u0627\u0644\u062a\u0642\u0627\u0631\u064a\u0631 "
                               "\u0648\u0645\u062e\u0637\u0637 \u0627\u0644\u0645\u0648\u0642\u0639.\n";
  open_preview_window(app, slot->file, "meeting-notes.txt", PreviewFileFacts{4310, 1740000000});
}

// The sample index job of --show progress: it never finishes and never
// re-runs the search; it only shows a running job.
void install_sample_job(AppJobs& jobs) {
  auto p = new_index_progress();
  p->paused = jobs.live_worker->progress->paused;
  p->count = 892123;
  p->done = 3700;
  p->total = 10000;
  p->source_number = 2;
  p->source_count = 4;
  p->current_source.set("/");
  p->current_folder.set(std::string(tr("Progress preview - sample data for visual checking")));
  jobs.index_job = IndexJob{p, jobs.shared_index, 1};
}

// The three notice rows under the toolbar and a status notice, held still:
// the banner a first start shows, a message, and an undo offer that does not
// run out.
void show_sample_notices(MainApp& app) {
  WindowState& w = app.window;
  w.preset_banner = true;
  w.dismissable_message = std::string(tr("Exclusions updated"));
  w.notice = w.dismissable_message;
  // Paths go into the sentence isolated, as the exclusion flow puts them.
  w.undo_offer = UndoOffer{clone_settings(app.settings), clone_settings(app.settings),
                           isolate_ltr("/home/user/projects/website/frontend/node_modules/.cache/babel-loader/3f9e2c71a8"),
                           std::nullopt, Instant::max()};
}

void apply_show_target(MainApp& app) {
  const std::string& show = app.window.show_target;
  WindowState& w = app.window;
  if (show == "about") {
    w.about_open = true;
  } else if (show == "licences") {
    w.about_open = w.licences_open = true;
  } else if (show == "guide") {
    w.advanced_search.open = true;
    w.advanced_search.tab = 1;
  } else if (show == "advanced" || show == "menu-size-unit" || show == "menu-advanced-filter") {
    w.advanced_search.open = true;
    w.advanced_search.tab = 0;
  } else if (show == "menu-language" || show == "prefs") {
    w.preferences = fresh_preferences(app.settings, 0);
  } else if (show == "prefs-indexes") {
    w.preferences = fresh_preferences(app.settings, 1);
  } else if (show == "prefs-exclude") {
    w.preferences = fresh_preferences(app.settings, 2);
  } else if (show == "setup") {
    // The first-run window over the demo (a screenshot run is never a first run).
    w.setup_dialog = index_choice_from_settings(app.settings, local_mount_points(), /*first_run=*/true);
  }
  if (!app.demo_mode) return;
  if (show == "paused") {
    app.settings.indexing_paused = true;
    app.jobs.live_worker->progress->paused->store(true);
  } else if (show == "recents") {
    app.search.recent_open = true;
    app.search.focus_search_box = true;
  } else if (show == "preview") {
    open_sample_preview(app);
  } else if (show == "progress") {
    install_sample_job(app.jobs);
  } else if (show == "notices") {
    show_sample_notices(app);
  }
}

}  // namespace

std::unique_ptr<MainApp> create_app(const AppCreator& creator, const AppToolkit& toolkit) {
  std::unique_ptr<MainApp> app =
      build_app(AppStart{creator.screenshot_path, creator.search_text, creator.demo, creator.language}, toolkit);
  if (creator.theme != ThemeChoice::not_given) {
    app->overrides.dark_mode = creator.theme == ThemeChoice::dark;
    if (toolkit.context != nullptr) load_ui_fonts(toolkit.context, *app->overrides.dark_mode);
  }
  app->window.show_target = creator.show_target;
  // Drop-down lists held open for a screenshot.
  static constexpr std::pair<std::string_view, const char*> kHeldOpen[] = {
      {"menu-filter", "filter"}, {"menu-language", "language"},
      {"menu-size-unit", "adv_unit"}, {"menu-advanced-filter", "adv_filter"}};
  for (const auto& [show, drop_down] : kHeldOpen) {
    if (creator.show_target == show) set_screenshot_menu(drop_down);
  }
  apply_show_target(*app);
  app->window.samples = make_screen_samples(app->window, creator.show_target);
  // The held card of --show splash stands in for the real one.
  if (app->window.samples && app->window.samples->splash) app->window.splash.reset();
  return app;
}

}  // namespace nv
