#pragma once
// The texts of the status bar: the result summary, the selection count, the
// count of active exclusion rules, and the background status with its
// optional progress bar (what the program is doing: a search, a pause, the
// saved-index loader, a change check, a save, or indexing with its rate).
//
// Everything is computed from the current state every frame, as plain
// functions over a plain view of it (`StatusView`), except the exclusion
// count: counting means compiling the rules, so it is counted once after each
// change of the settings and kept.
//
// GUI thread only. The progress records are read without locks: each value is
// one word, and a value read in the middle of an update is stale for a frame.

#include <chrono>
#include <cstdint>
#include <string>

#include "core/index/job_state.h"
#include "core/settings/settings.h"
#include "ui/state/app_host.h"

namespace nv {

struct MainApp;
struct ResultsState;
struct WindowState;

struct StatusText {
  std::string text;
  bool show_progress = false;
  float progress = 0;
  bool operator==(const StatusText&) const = default;
};

// What the background status looks at.
struct StatusView {
  bool search_pending = false;      // a search the user started is awaited
  std::uint64_t search_phase = 0;   // 2: only re-sorting
  bool indexing_paused = false;
  const IndexProgress* loader = nullptr;     // while the saved-index loader has not answered
  const IndexProgress* index_job = nullptr;  // the running index job
  const IndexProgress* check_job = nullptr;  // the running change check
  const IndexProgress* save_job = nullptr;   // the latest background save
  bool save_running = false;
  std::chrono::nanoseconds last_search_time{0};
  std::chrono::nanoseconds since_job_start{0};
  std::uint64_t job_start_count = 0;  // live entries when the index job started
};

StatusView status_view(const MainApp& app, Instant now);

// The first case that applies of the fourteen (searching, sorting, paused,
// loader, change check, saving, idle, indexing with its phases).
StatusText background_status_text(const StatusView& view);

// "Source {current} / {total} | " while a job has sources, else empty.
std::string source_progress_text(const IndexProgress& progress);

// "1 object" / "{count} objects", or with groups "{results} results in
// {groups} groups ({hidden} duplicates hidden)".
std::string results_summary_text(const ResultsState& results);

// "{count} objects selected" while rows are selected, else the summary.
std::string selection_counts_text(const ResultsState& results);

// Folder, file, preset folder and preset file rules of the settings' matcher
// (include-only rules are not counted).
std::uint64_t count_exclusion_rules(const Settings& settings);

// The count the status bar shows, counted once per change of the settings.
std::uint64_t exclusion_rule_count(MainApp& app);
// Forgets the kept count (apply_settings calls it).
void refresh_exclusion_count(WindowState& window);

// Opens the Preferences window on its Exclusions page (a fresh one when it is closed).
void open_exclusions_preferences(MainApp& app);

// The right-hand part of the status bar: counts, the exclusions button and
// the background status. Draws.
void status_details_row(MainApp& app, AppHost& host);

}  // namespace nv
