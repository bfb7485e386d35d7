#include "ui/app/build_app.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <imgui.h>

#include "core/base/translate.h"
#include "core/base/user_folders.h"
#include "core/base/version.h"
#include "core/live/check_history.h"
#include "core/remote/server_path.h"
#include "core/settings/index_sources.h"
#include "core/settings/settings_file.h"
#include "core/settings/settings_matcher.h"
#include "core/values/date_value.h"
#include "ui/app/demo_index.h"
#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/index_jobs.h"
#include "ui/indexing/settings_save.h"
#include "ui/panels/dialog_steps.h"
#include "ui/shell/app_icon.h"
#include "ui/shell/fonts.h"
#include "ui/shell/splash_logo.h"
#include "ui/state/main_app.h"
#include "ui/state/run_overrides.h"
#include "ui/state/request_search.h"

namespace nv {

namespace {

constexpr float kDoubleClickSeconds = 0.5f;

std::string core_translator(std::string_view source, const TextValue* values, std::size_t count) {
  return tr_format(source, values, count);
}

// Construction cannot go on without its threads.
void start_or_die(WorkerThreads& threads, std::function<void()> body) {
  if (!threads.start(std::move(body))) {
    std::fprintf(stderr, "Error: the system refused to start a thread\n");
    std::exit(1);
  }
}

bool settings_file_missing() {
  struct stat st;
  return ::stat(settings_file_path().c_str(), &st) != 0;
}

SearchHistory make_history(const Settings& settings, bool demo) {
  if (demo) {
    // Kept in memory only: a demo run never reads or writes history.txt.
    SearchHistory h = open_history(std::nullopt, settings.history_limit, /*keep=*/false);
    h.keep = true;
    h.entries = demo_history_entries();
    if (h.entries.size() > h.limit) h.entries.resize(h.limit);
    return h;
  }
  return open_history((std::filesystem::path(settings_dir()) / "history.txt").string(), settings.history_limit,
                      settings.keep_history);
}

void start_search_worker(MainApp& app) {
  WorkerRepaint repaint = app.worker_repaint;
  app.channels.search_worker = std::make_unique<SearchWorker>([repaint] {
    if (repaint) repaint();
  });
}

void start_loader(MainApp& app) {
  auto answers = std::make_shared<Channel<LoaderResult>>();
  app.channels.loader_result = answers;
  SavedIndexLoaderJob job;
  job.settings = clone_settings(app.settings);
  job.progress = app.jobs.loader_progress;
  job.demo = app.demo_mode;
  job.send_result = [answers](LoaderResult result) { answers->send(std::move(result)); };
  job.send_notice = [events = app.channels.event_sender](std::string text) { events.notice(std::move(text)); };
  job.request_repaint = [repaint = app.worker_repaint] {
    if (repaint) repaint();
  };
  job.build_demo_index = build_demo_index;
  job.load_check_history = [](const std::string& index_path, std::string_view key) {
    return load_check_history(index_path, key);
  };
  start_or_die(app.threads, [job = std::move(job)]() mutable { saved_index_loader_thread(std::move(job)); });
}

}  // namespace

void build_splash(MainApp& app) {
  const std::string tagline = ui_is_right_to_left() ? "ابحث عن الملفات والمجلدات بالاسم على أقراصك."
                                                    : tr_key("Search file and folder names on your drives.");
  app.window.splash.emplace(kit::SplashConfig{kDisplayName, kVersionText, tr_key("Beta"), tagline, ""});
  if (app.window.icon_texture) {
    app.window.splash->with_logo(
        std::make_shared<kit::SplashLogoPainter>(splash_logo_callback(app.window.icon_texture->id())),
        kit::kSplashHostLogo);
  }
  app.window.splash->set_frame_request([repaint = app.worker_repaint] {
    if (repaint) repaint();
  });
}

bool is_first_run(const AppStart& start, bool settings_file_readable) {
  return !start.demo && !start.screenshot_path && !settings_file_readable;
}

std::unique_ptr<MainApp> build_app(const AppStart& start, const AppToolkit& toolkit) {
  install_translator(&core_translator);
  // Names and paths that workers put into translated texts keep their order.
  install_value_isolator(&isolate_ltr);
  auto app_ptr = std::make_unique<MainApp>();
  MainApp& app = *app_ptr;
  app.demo_mode = start.demo;
  app.worker_repaint = toolkit.repaint;

  // The settings, and what they ask for before anything runs.
  app.settings = start.demo ? default_settings() : load_settings();
  // Confirmed fingerprints and users of the configured servers, for every
  // worker that connects before the next index job registers them again.
  register_servers(app.settings.servers);
  if (start.language) app.overrides.language = *start.language;
  set_ui_language(ui_language_from_text(effective_language(app.settings, app.overrides)));
  const bool first_run = is_first_run(start, !settings_file_missing());
  {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(index_file_path(app.settings)).parent_path(), ec);
  }
  bool save_settings_now = false;
  if (!start.demo && app.settings.preset_notice_pending) {
    app.settings.preset_notice_pending = false;
    // A first run writes nothing before "Start indexing" (which saves the
    // settings): a window closed before that leaves no file, and the next
    // start asks again.
    save_settings_now = !first_run;
    app.window.preset_banner = true;
  }

  app.search.history = make_history(app.settings, start.demo);
  if (toolkit.context != nullptr) {
    load_ui_fonts(toolkit.context, app.settings.dark_mode);
    ImGuiIO& io = ImGui::GetIO();
    io.MouseDoubleClickTime = kDoubleClickSeconds;
    // Frames are drawn only when something changes: a blinking cursor would
    // stop in whichever phase the last frame caught it.
    io.ConfigInputTextCursorBlink = false;
    io.IniFilename = nullptr;
  }

  // The workers and what they share with the window.
  start_search_worker(app);
  app.jobs.shared_index = make_shared_index();
  app.jobs.journal_state = new_journal_state();
  auto events = std::make_shared<AppEventChannel>();
  app.channels.event_receiver = events;
  app.channels.event_sender = EventSender(events, app.worker_repaint);
  // The loader has a pause flag of its own: it must answer even when indexing
  // starts paused.
  app.jobs.loader_progress = new_index_progress();
  start_loader(app);
  app.jobs.live_worker =
      new_index_worker_shared(app.jobs.shared_index,
                              std::make_shared<const ExclusionMatcher>(build_exclusion_matcher(app.settings)),
                              own_data_folders(app.settings));
  app.jobs.live_worker->progress->paused->store(app.settings.indexing_paused);
  app.jobs.save_job = new_index_progress();
  app.jobs.search_progress = new_index_progress();

  app.window.advanced_search = default_advanced_search_state(local_today());
  app.window.notice = std::string(tr("Starting background workers..."));
  if (save_settings_now) {
    SettingsSaveInputs in{clone_settings(app.settings), app.channels.event_sender, app.jobs.settings_save_lock,
                          app.jobs.settings_save_generation};
    start_or_die(app.threads, [in = std::move(in)]() mutable { startup_settings_save_thread(std::move(in)); });
  }
  if (first_run) open_first_run_setup(app);

  // The timers count from now; the first search goes out before the first frame.
  app.search.search_text = start.search_text;
  app.search.focus_search_box = !start.demo;
  if (start.screenshot_path) app.window.screenshot.emplace(*start.screenshot_path);
  app.timers.last_refresh_search = app.timers.last_progress_search = app.timers.last_background_save =
      app.timers.last_mount_read = app.timers.index_job_started = toolkit.now;
  request_search(app, SearchRequestKind::query_changed);

  if (toolkit.context != nullptr) {
    if (auto icon = load_app_icon()) app.window.icon_texture = Texture::create(*icon, /*linear_filter=*/true);
  }
  build_splash(app);
  app.window.splash_started = toolkit.now;
  return app_ptr;
}

}  // namespace nv
