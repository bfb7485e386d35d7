/*
 * Turns the state of searches, jobs and the selection into the status bar's texts and draws them.
 * status_view gathers the values and pointers for one frame, background_status_text picks the
 * first case that applies, and small helpers add a source prefix and a progress fraction. The
 * summary and selection texts come straight from the results state. The count of exclusion rules
 * is kept in the window state until refresh_exclusion_count clears it. status_details_row brings
 * all of these together.
 */
#include "ui/state/status_texts.h"

#include <imgui.h>

#include <cmath>
#include <limits>

#include "core/settings/settings_matcher.h"
#include "ui/i18n/numbers.h"
#include "ui/i18n/tr.h"
#include "ui/state/main_app.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/rows.h"
#include "ui/widgets/text_buttons.h"

namespace nv {

namespace {

// Just below 1: a scan fraction of 1.0 is cut to this until the job's finished flag is set.
constexpr float kScanFractionCap = 0.99999988f;

StatusText plain(std::string text) { return StatusText{std::move(text), false, 0.0f}; }

// Without a known fraction no bar is shown. Otherwise visibility is decided separately from the
// value, so a fraction can be stored while the bar stays hidden. Values above 1 are held at 1.
StatusText with_fraction(std::string text, const IndexProgress& p) {
  StatusText s{std::move(text), false, 0.0f};
  if (auto f = transfer_fraction(p)) {
    s.show_progress = transfer_bar_visible(p);
    s.progress = *f < 1.0 ? static_cast<float>(*f) : 1.0f;
  }
  return s;
}

// A scan never shows a full bar before it is saved.
StatusText with_scan_fraction(std::string text, const IndexProgress& p) {
  StatusText s{std::move(text), false, 0.0f};
  // The finished flag is looked at first and gives a full bar whatever the fraction says.
  if (p.finished.load()) return StatusText{std::move(s.text), true, 1.0f};
  if (auto f = indexing_fraction(p)) {
    s.show_progress = true;
    s.progress = std::min(static_cast<float>(*f), kScanFractionCap);
  }
  return s;
}

// Average rate since the job began: a start at 1,000 entries and a count of 5,000 after 2 seconds
// give 2,000 per second. A count below the start gives 0 instead of wrapping around. Time is taken
// as at least a millisecond, which rules out a division by zero.
std::uint64_t entries_per_second(const StatusView& v) {
  const std::uint64_t count = v.index_job->count.load();
  const double added = count > v.job_start_count ? static_cast<double>(count - v.job_start_count) : 0.0;
  const double seconds = std::max(std::chrono::duration<double>(v.since_job_start).count(), 0.001);
  const double rate = added / seconds;
  if (!(rate > 0)) return 0;
  // The limit rounds up to 2^64 as a double, so this test must include equality; converting such a
  // value to the integer type would be undefined.
  if (rate >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(rate);
}

// Needs a non-null index_job. Sorting and saving show text alone, reading compressed files shows a
// transfer bar, and every other phase counts as scanning with a rate.
StatusText index_job_status(const StatusView& v) {
  const IndexProgress& job = *v.index_job;
  const std::string prefix = source_progress_text(job);
  switch (job.phase.load()) {
    case 2:
      return plain(prefix + std::string(tr("Sorting names | background")));
    case 3:
      return plain(prefix + std::string(tr("Saving index | background")));
    case 5:
      return with_fraction(prefix + tr_format("Reading compressed files {done} / {total} | background",
                                              {{"done", group_thousands(job.done.load())},
                                               {"total", group_thousands(job.total.load())}}),
                           job);
    default:
      return with_scan_fraction(
          prefix + tr_format("{count} objects | {rate}/s | {stage}",
                             {{"count", group_thousands(job.count.load())},
                              {"rate", group_thousands(entries_per_second(v))},
                              {"stage", std::string(job.quick_stage.load() ? tr("Quick") : tr("Full"))}}),
          job);
  }
}

}  // namespace

// The view borrows pointers to progress records owned elsewhere, so it is meant for the frame at
// hand and should not be stored.
StatusView status_view(const MainApp& app, Instant now) {
  StatusView v;
  const SearchState& s = app.search;
  // Narrower than the plain generation comparison: an automatic re-run is left out, and so is any
  // wait before the loader has answered. With 8 sent and 7 shown, a background generation of 8
  // gives false and one of 6 gives true.
  v.search_pending = s.generation_shown != s.generation_sent && loader_answered(app.channels) &&
                     s.generation_sent != s.background_generation;
  v.search_phase = app.jobs.search_progress ? app.jobs.search_progress->phase.load() : 0;
  v.indexing_paused = app.settings.indexing_paused;
  if (!loader_answered(app.channels)) v.loader = app.jobs.loader_progress.get();
  if (app.jobs.index_job) v.index_job = app.jobs.index_job->progress.get();
  v.check_job = app.jobs.check_job.get();
  v.save_job = app.jobs.save_job.get();
  v.save_running = app.jobs.save_running && app.jobs.save_running->load();
  v.last_search_time = s.last_search_time;
  v.since_job_start = now - app.timers.index_job_started;
  v.job_start_count = app.timers.job_start_count;
  return v;
}

// The order of the tests is the priority. A search hides everything else, a pause hides the loader
// and all jobs, and an index job hides a change check and a save.
StatusText background_status_text(const StatusView& v) {
  if (v.search_pending) {
    return plain(std::string(v.search_phase == 2 ? tr("Sorting search results | background")
                                                 : tr("Searching | background")));
  }
  if (v.indexing_paused) return plain(std::string(tr("Indexing paused | search remains available")));
  if (v.loader != nullptr) {
    if (v.loader->phase.load() == 1) return plain(std::string(tr("Preparing directory lookup - background")));
    return with_fraction(std::string(tr("Loading saved index in background")), *v.loader);
  }
  // From here on an index job skips both this block and the next and is described by the last
  // line.
  if (v.index_job == nullptr && v.check_job != nullptr) {
    const IndexProgress& check = *v.check_job;
    const std::string prefix = source_progress_text(check);
    switch (check.phase.load()) {
      case 4:
        return plain(prefix + std::string(tr("Applying changes | background")));
      case 1:
        return plain(prefix + std::string(tr("Preparing change lookup | background")));
      default:
        return with_fraction(
            prefix + tr_format("Checking changes | {count} folders", {{"count", group_thousands(check.count.load())}}),
            check);
    }
  }
  if (v.index_job == nullptr) {
    if (v.save_running && v.save_job != nullptr) {
      return with_fraction(std::string(tr("Saving changes | background")), *v.save_job);
    }
    // Whole milliseconds, cut off and not rounded: 1.9 ms shows as 1.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(v.last_search_time).count();
    return StatusText{tr_format("Search finished | {time} ms", {{"time", std::to_string(ms)}}), true, 1.0f};
  }
  return index_job_status(v);
}

// The prefix ends with its own separator, so callers can join it directly; source 2 of 5 gives
// "Source 2 / 5 | ".
std::string source_progress_text(const IndexProgress& p) {
  const std::uint64_t total = p.source_count.load();
  if (total == 0) return {};
  return tr_format("Source {current} / {total} | ",
                   {{"current", std::to_string(p.source_number.load())}, {"total", std::to_string(total)}});
}

// Opening a group lists its locations, so they no longer count as hidden. One location per open
// group was already represented by the header: with 5 hidden and one open group of 3 rows, 3 - 1 =
// 2 come into view and 3 stay hidden.
std::string results_summary_text(const ResultsState& r) {
  if (!r.group_info) return format_object_count(r.result_rows->size());
  std::uint64_t expanded = 0;
  // Ids of opened groups that the present result does not contain add nothing here.
  for (EntryId id : r.expanded_groups) expanded += r.group_info->groups.count(id);
  const std::uint64_t members = r.member_rows.size();
  // Both subtractions are guarded because the values are unsigned and would wrap to a huge number.
  const std::uint64_t extra = members > expanded ? members - expanded : 0;
  const std::uint64_t hidden = r.group_info->hidden > extra ? r.group_info->hidden - extra : 0;
  return tr_format("{results} results in {groups} groups ({hidden} duplicates hidden)",
                   {{"results", std::to_string(r.group_info->input_count)},
                    {"groups", std::to_string(r.display_ids->size())},
                    {"hidden", std::to_string(hidden)}});
}

std::string selection_counts_text(const ResultsState& results) {
  const std::uint64_t selected = results.selection.count();
  return selected > 0 ? format_selected_count(selected) : results_summary_text(results);
}

std::uint64_t count_exclusion_rules(const Settings& settings) {
  const ExclusionMatcher m = build_exclusion_matcher(settings);
  return m.folder_rules.size() + m.file_rules.size() + m.preset_folder_rules.size() + m.preset_file_rules.size();
}

// Counts on first use and then returns the kept value, so any change of the rules must be followed
// by refresh_exclusion_count or the old number stays.
std::uint64_t exclusion_rule_count(MainApp& app) {
  if (!app.window.exclusion_count) app.window.exclusion_count = count_exclusion_rules(app.settings);
  return *app.window.exclusion_count;
}

void refresh_exclusion_count(WindowState& window) { window.exclusion_count.reset(); }

void open_exclusions_preferences(MainApp& app) {
  open_preferences(app.window.preferences, app.settings, PreferencesOpener::exclusions);
}

void status_details_row(MainApp& app, AppHost& host) {
  // Taken once for the whole row, so the bar and the text beside it describe the same moment.
  const StatusText status = background_status_text(status_view(app, host.now()));
  const std::string excluded =
      tr_format("{count} locations excluded", {{"count", std::to_string(exclusion_rule_count(app))}});
  // The width is fixed for each mode, so a changing count does not push the items after it; the
  // grouped summary is longer and gets more room.
  const float counts_width = app.results.group_info ? 360.0f : 155.0f;
  directional_row("status_details", [&](DirectionalArea& row) {
    row.item([&] {
      ImGui::BeginChild("status_counts", ImVec2(counts_width, 18.0f), false, ImGuiWindowFlags_NoScrollbar);
      show_text(elided_text(make_widget_text(selection_counts_text(app.results))));
      ImGui::EndChild();
    });
    row.item([&] { ImGui::TextDisabled("|"); });
    const ItemResponse open = row.item([&] { return text_button("excluded", excluded); });
    if (open.clicked) open_exclusions_preferences(app);
    row.item([&] { ImGui::TextDisabled("|"); });
    if (status.show_progress) {
      // The empty overlay text suppresses the percentage ImGui would otherwise write on the bar.
      row.item([&] { ImGui::ProgressBar(status.progress, ImVec2(100.0f, 0.0f), ""); });
    }
    show_text(elided_text(make_widget_text(status.text)));
  });
}

}  // namespace nv
