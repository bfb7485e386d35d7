#pragma once
// MainApp: the one application object. It owns the settings, the search state,
// the results and their rows, the states of the dialogs and the splash, the
// receiving ends of every worker channel and the shared handles it gives the
// workers. It is built once by build_app (ui/app/build_app.h), driven every frame by
// `update` (ui/app/frame_update.h) and dropped when the window closes.
//
// Threads: the GUI thread alone touches a MainApp. Workers never see it: they
// get copies (settings, matcher) and shared handles (the index, job states,
// locks, the event sender) and answer through channels and the flags of their
// job states. Everything shared is held here by std::shared_ptr, so a worker
// that outlives a field's replacement keeps its own handle alive.
//
// Fields are grouped as the window uses them: channels, the index and its
// jobs, the search, the results, the windows and notices, and the timers.
// Dropping the object raises the stop flags of every job it started and then
// joins their threads (worker_threads.h).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/actions/drag_paths.h"
#include "core/base/channel.h"
#include "core/index/job_state.h"
#include "core/index/shared_index.h"
#include "core/jobs/saved_index_loader.h"
#include "core/live/check_history.h"
#include "core/live/journal_state.h"
#include "core/query/match_options.h"
#include "core/search/grouping.h"
#include "core/search/hidden_mask.h"
#include "core/search/result_orders.h"
#include "core/search/search_request.h"
#include "core/search/search_worker.h"
#include "core/settings/search_history.h"
#include "core/settings/settings.h"
#include "kit/splash/splash_screen.h"
#include "ui/dialogs/advanced_search/advanced_search_model.h"
#include "ui/dialogs/preferences/preferences_model.h"
#include "ui/dialogs/preview/preview_window.h"
#include "ui/dialogs/setup/setup_model.h"
#include "ui/shell/run_loop.h"
#include "ui/shell/screenshot.h"
#include "ui/state/app_event.h"
#include "ui/state/app_host.h"
#include "ui/state/exclusion_confirm.h"
#include "ui/state/index_move.h"
#include "ui/state/live_watch.h"
#include "ui/state/run_overrides.h"
#include "ui/state/screen_samples.h"
#include "ui/state/worker_threads.h"
#include "ui/table/result_rows.h"
#include "ui/table/results_table.h"
#include "ui/table/row_record.h"
#include "ui/table/row_selection.h"
#include "ui/window/context_menu.h"

namespace nv {

// The report of a live-monitoring start: the stop flag of the new watch.
using LiveReportChannel = Channel<LiveStopFlag>;

// ---- Channels -------------------------------------------------------------

struct AppChannels {
  // The search worker with its request and result channels; lives as long as
  // the object.
  std::unique_ptr<SearchWorker> search_worker;
  EventSender event_sender;  // every worker gets a copy
  std::shared_ptr<AppEventChannel> event_receiver;
  // The saved-index loader's one answer; null once it was taken.
  std::shared_ptr<Channel<LoaderResult>> loader_result;
  // The report of a live-monitoring start under way; null when none is.
  std::shared_ptr<LiveReportChannel> live_status;
  // A running drag preparation; null when none runs.
  std::shared_ptr<DragResultChannel> drag_prepare_result;
};

// ---- The index and its jobs ------------------------------------------------

struct IndexJob {
  std::shared_ptr<IndexProgress> progress;
  SharedIndex index;      // the index the job fills
  std::uint8_t state = 0; // 0: a real job; 1: the sample of --show progress (never finishes)
};

struct AppJobs {
  SharedIndex shared_index;
  std::shared_ptr<IndexWorkerShared> live_worker;
  std::optional<IndexJob> index_job;
  std::shared_ptr<IndexProgress> check_job;        // null: no change check runs
  std::shared_ptr<IndexProgress> save_job;         // the latest background save
  std::shared_ptr<IndexProgress> loader_progress;  // the saved-index loader's
  std::shared_ptr<IndexProgress> search_progress;  // the newest search request's
  std::shared_ptr<std::mutex> save_lock = std::make_shared<std::mutex>();
  // Held by a change check from its start to its end: one check at a time.
  std::shared_ptr<std::mutex> check_lock = std::make_shared<std::mutex>();
  std::shared_ptr<std::atomic<bool>> save_running = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> file_op_running = std::make_shared<std::atomic<bool>>(false);
  SharedJournalState journal_state;
  LiveStopFlag live_stop;  // null: live monitoring is off
  std::shared_ptr<LiveWatcher> live_watcher = standard_live_watcher();  // runs every watch
  // The running exclusions update's progress; null when none runs. Its
  // end_scan ends the update early at exit.
  std::shared_ptr<IndexProgress> exclusion_job;
  CheckHistory check_history;
  // A move of the saved index to another folder; null when none was started.
  std::shared_ptr<IndexMove> index_move;
  // Settings saves: one lock for all of them, and the generation of the newest.
  std::shared_ptr<std::mutex> settings_save_lock = std::make_shared<std::mutex>();
  std::shared_ptr<std::atomic<std::uint64_t>> settings_save_generation =
      std::make_shared<std::atomic<std::uint64_t>>(0);
};

// ---- The search ------------------------------------------------------------

// The query of the result on screen (grouping and folding are not part of it).
struct ShownQuery {
  std::string text;
  std::uint64_t filter = 0;
  MatchOptions options;
  SortKey sort_key = SortKey::name;
  bool ascending = true;
  bool operator==(const ShownQuery&) const = default;
};

struct SearchState {
  std::string search_text;
  bool search_edited = false;
  std::optional<Instant> last_search_edit;
  MatchOptions match_options;
  std::uint64_t filter_index = 0;
  SortKey sort_key = SortKey::name;
  bool sort_ascending = true;
  std::uint64_t generation_sent = 0;
  std::uint64_t generation_shown = 0;
  std::uint64_t background_generation = 0;  // the latest automatic re-run
  std::uint64_t query_key = 0;
  bool content_query = false;  // the newest request's query reads file contents
  std::optional<ShownQuery> shown_query;
  std::chrono::nanoseconds last_search_time{0};
  SearchHistory history;
  bool recent_open = false;
  std::optional<std::size_t> recent_highlight;
  bool focus_search_box = true;
  bool save_on_close = false;
};

// ---- The results -----------------------------------------------------------

// The displayed state saved before the first exclusion projection.
struct ProjectionSnapshot {
  Settings settings;
  std::optional<ShownQuery> shown_query;
  SharedIds result_rows;
  SharedIds display_ids;
  std::shared_ptr<const GroupInfo> group_info;
  EntryIdSet expanded_groups;
  RowIndexSet member_rows;
  RowCache row_cache;
};

struct ResultsState {
  SharedIds display_ids = std::make_shared<const std::vector<EntryId>>();
  std::shared_ptr<const GroupInfo> group_info;  // null: not grouped
  SharedParents entry_parents;
  SharedFolderFlags entry_is_folder;
  SharedIds result_rows = display_ids;
  EntryIdSet expanded_groups;
  RowIndexSet member_rows;
  RowCache row_cache;
  RowSelection selection;
  std::optional<std::uint64_t> current_row;
  std::optional<std::uint64_t> anchor_row;
  std::optional<std::uint64_t> scroll_to_row;
  HiddenMask hidden_mask;
  std::optional<ProjectionSnapshot> projection;
  std::optional<EntryId> drag_press;  // entry of the selected row a press landed on (a possible drag-out)
  bool drag_started = false;
  bool drag_cancel_requested = false;
  // The table's own state: scroll position, column widths, pointer memory,
  // laid-out texts of the rows it drew.
  ResultsTableView table_view;
  // The row the context menu was opened on.
  ResultContextMenu context_menu;
};

// ---- Windows, dialogs and notices -----------------------------------------

// The offer to undo the last exclusion ("Excluded {what}" with its Undo
// button) until its deadline, 10 s after the exclusion was applied.
struct UndoOffer {
  Settings before;  // the settings around the exclusion
  Settings after;
  std::string what;  // the excluded texts
  std::optional<ProjectionSnapshot> snapshot;  // the rows shown before the exclusion hid some
  Instant deadline;
};

struct WindowState {
  std::optional<PreferencesState> preferences;
  AdvancedSearchState advanced_search;
  std::optional<IndexChoice> setup_dialog;
  std::optional<PreviewWindow> preview_state;
  std::optional<ExclusionConfirm> exclusion_confirm;
  bool about_open = false;
  bool licences_open = false;
  bool status_bar_visible = true;
  bool filters_visible = true;
  std::vector<std::string> mount_list;
  std::string notice;
  std::string dismissable_message;
  bool preset_banner = false;
  std::optional<UndoOffer> undo_offer;
  // Active exclusion rules of the settings (status bar); none until counted
  // after the last change of the settings.
  std::optional<std::uint64_t> exclusion_count;
  std::optional<Settings> pending_exclusion_update;
  bool exclusion_update_running = false;
  bool index_requested = false;
  std::optional<kit::SplashScreen> splash;
  Instant splash_started;
  std::optional<Texture> icon_texture;
  std::string sent_title;
  std::string show_target;
  std::optional<ScreenshotStep> screenshot;  // screenshot mode: path, frames drawn, requested
  std::unique_ptr<ScreenSamples> samples;    // --show samples for screenshots
};

// ---- Timers ----------------------------------------------------------------

struct AppTimers {
  Instant last_refresh_search;   // last automatic re-run after index changes
  Instant last_progress_search;  // last re-run during an index job
  Instant last_background_save;
  Instant last_mount_read;
  Instant index_job_started;
  std::optional<Instant> last_check_started;  // none before the first check
  std::uint64_t seen_change_count = 0;  // change counter at the last automatic re-run
  std::uint64_t seen_entry_count = 0;   // entry count at the last re-run during an index job
  std::uint64_t job_start_count = 0;    // live entries when the index job started
};

struct MainApp {
  MainApp() = default;
  ~MainApp();
  MainApp(const MainApp&) = delete;
  MainApp& operator=(const MainApp&) = delete;

  Settings settings;
  RunOverrides overrides;  // --lang, --dark, --light: this run only
  bool demo_mode = false;

  AppChannels channels;
  AppJobs jobs;
  SearchState search;
  ResultsState results;
  WindowState window;
  AppTimers timers;

  // Repaint requests of workers (any thread); given to every worker.
  WorkerRepaint worker_repaint;
  // Declared last so that it is destroyed first: every worker is joined while
  // the channels and handles above still exist.
  WorkerThreads threads;
};

// 2 when no index job exists, else the job's flag byte.
std::uint8_t index_state(const MainApp& app);

// Whether the saved-index loader has answered.
inline bool loader_answered(const MainApp& app) { return app.channels.loader_result == nullptr; }

// Whether a search answer is still awaited.
inline bool search_pending(const MainApp& app) {
  return app.search.generation_sent != app.search.generation_shown;
}

// The theme the window shows (settings, or --dark / --light for this run).
bool app_dark_mode(const MainApp& app);

}  // namespace nv
