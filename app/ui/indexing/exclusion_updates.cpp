/*
 * Takes an exclusion from computed rules to an updated index. handle_exclusions_computed merges
 * the rules into the settings in force and asks first when a whole source would vanish;
 * confirm_exclusion acts on the answer. start_exclusions_update hands the waiting change to a
 * worker, and handle_exclusions_applied takes its result. They share pending_exclusion_update (the
 * settings a waiting update starts from), exclusion_update_running and the live worker's
 * hold_live_changes, which is released when an update ends and no further change waits.
 */
#include "ui/indexing/exclusion_updates.h"

#include <algorithm>

#include "core/index/save_job.h"
#include "core/jobs/exclusions_update.h"
#include "core/jobs/exclusions_update_state.h"
#include "core/rules/exclusion_matcher.h"
#include "core/rules/rule_texts.h"
#include "core/scan/memory_limit.h"
#include "core/settings/index_sources.h"
#include "core/settings/settings_matcher.h"
#include "ui/i18n/language.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/index_jobs.h"
#include "ui/indexing/live_start.h"
#include "ui/indexing/projection.h"
#include "ui/state/main_app.h"
#include "ui/state/request_search.h"

namespace nv {

namespace {

bool holds(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// Carries over only what the request added, that is, rules in `computed` but not in `base`. With
// base {a}, computed {a, b} and current {c}, where the user dropped a and added c meanwhile, the
// folders become {c, b}: b is added and a does not return.
Settings rebase_exclusion_settings(const Settings& computed, const Settings& base, const Settings& current) {
  Settings out = clone_settings(current);
  for (const std::string& rule : computed.exclude_folders) {
    if (!holds(base.exclude_folders, rule) && !holds(out.exclude_folders, rule)) out.exclude_folders.push_back(rule);
  }
  const std::vector<std::string> base_files = split_rule_items(base.exclude_files);
  std::vector<std::string> files = split_rule_items(current.exclude_files);
  bool added = false;
  for (const std::string& item : split_rule_items(computed.exclude_files)) {
    // `files` grows inside the loop, so an item listed twice is added once.
    if (holds(base_files, item) || holds(files, item)) continue;
    files.push_back(item);
    added = true;
  }
  // Unchanged file rules keep their text exactly as the user wrote it.
  if (added) out.exclude_files = join_rule_items(files);
  // Set even when no rule was added and when `current` has it off.
  out.skip_rules_enabled = true;
  return out;
}

// Adds each source that `next` excludes and `current` does not, so a source hidden already raises
// no new question. With sources /a and /b, /a excluded now and both excluded by `next`, only /b is
// added. Names passed in are kept without a test.
std::vector<std::string> vanishing_sources(std::vector<std::string> named, const Settings& next,
                                           const Settings& current, std::span<const std::string> drives) {
  const ExclusionMatcher next_rules = build_exclusion_matcher(next);
  const ExclusionMatcher current_rules = build_exclusion_matcher(current);
  for (const std::string& source : index_sources(current, drives)) {
    if (!path_excluded_by_matcher(next_rules, source) || path_excluded_by_matcher(current_rules, source)) continue;
    if (!holds(named, source)) named.push_back(source);
  }
  return named;
}

kit::MessageBox exclusion_root_question(std::span<const std::string> sources) {
  std::string paths;
  for (const std::string& source : sources) {
    if (!paths.empty()) paths += ", ";
    paths += isolate_ltr(source);
  }
  kit::MessageBox box(kit::MessageIcon::Warning, tr("Exclude source root?"),
                      tr_format("Excluding {path} hides an entire source. Continue?", {{"path", paths}}),
                      {kit::MessageButton{std::string(tr("OK")), kit::ButtonKind::Accept},
                       kit::MessageButton{std::string(tr("Cancel")), kit::ButtonKind::Cancel}});
  // Enter declines: hiding a whole source is never the quick answer.
  box.default_button = 1;
  box.left_to_right = !ui_is_right_to_left();
  return box;
}

void handle_exclusions_computed(MainApp& app, AppHost& host, ExclusionsComputedEvent event) {
  if (event.description.empty()) {
    clear_exclusion_projection(app.results);
    return;
  }
  // The settings may have changed since the request copied them, also when
  // no projection was shown (a source root asks first): installing the
  // computed record as it is would undo every change made meanwhile.
  const Settings* base = event.base                ? &*event.base
                         : app.results.projection ? &app.results.projection->settings
                                                  : nullptr;
  // Without a base the added rules cannot be told apart, and the computed record is taken whole.
  Settings next = base ? rebase_exclusion_settings(event.settings, *base, app.settings) : std::move(event.settings);
  // Works on the merged record, so the question is about the settings that would be installed.
  std::vector<std::string> sources =
      vanishing_sources(std::move(event.sources), next, app.settings, app.window.mount_list);
  if (sources.empty()) {
    project_exclusion_settings(app, host, std::move(next), std::move(event.description));
    return;
  }
  // A question still open is replaced; what it guarded is neither applied
  // nor put back.
  app.window.exclusion_confirm = ExclusionConfirm{exclusion_root_question(sources), std::move(next),
                                                  std::move(event.description)};
}

// The settings were not installed while the question was open, so declining only has to end the
// projection.
void confirm_exclusion(MainApp& app, AppHost& host, ExclusionConfirm confirm, bool accepted) {
  if (accepted) {
    project_exclusion_settings(app, host, std::move(confirm.settings), std::move(confirm.description));
  } else {
    clear_exclusion_projection(app.results);
  }
}

// Finishes an update, failed or not. A change that came in while it ran keeps live changes held,
// the rows hidden and monitoring stopped until its own update is done. After a success the notice
// is replaced only if it is still the one of the start, so another message shown since then stays.
void handle_exclusions_applied(MainApp& app, AppHost& host, const ExclusionsAppliedEvent& event) {
  WindowState& w = app.window;
  w.exclusion_update_running = false;
  app.jobs.exclusion_job.reset();
  const bool another_waits = w.pending_exclusion_update.has_value();
  // Live changes keep waiting while a further change waits for its update.
  app.jobs.live_worker->hold_live_changes = another_waits;
  if (event.error) {
    w.notice = tr_format("Could not update exclusions: {error}", {{"error", *event.error}});
  } else if (!another_waits && w.notice == tr("Updating exclusions...")) {
    // The notice of the start would otherwise say it still runs.
    w.notice = std::string(tr("Exclusions updated"));
  }
  // The index itself no longer holds the excluded entries.
  if (!another_waits) app.results.hidden_mask = {};
  request_search(app, SearchRequestKind::query_changed);
  if (!another_waits) start_live_monitoring(app, host);
}

void start_exclusions_update(MainApp& app, AppHost& host) {
  (void)host;
  WindowState& w = app.window;
  ExclusionUpdateState state{std::move(w.pending_exclusion_update), w.exclusion_update_running};
  // A moved-from optional still counts as having a value; the reset makes it truly empty.
  w.pending_exclusion_update.reset();
  ExclusionUpdateBlockers blockers;
  blockers.index_job_running = app.jobs.index_job.has_value();
  blockers.change_check_running = app.jobs.check_job != nullptr;
  blockers.loader_result_pending = !loader_answered(app.channels);
  blockers.indexing_paused = app.settings.indexing_paused;
  blockers.save_running = app.jobs.save_running->load();
  std::optional<Settings> base = take_exclusion_update(state, blockers);
  // Written back before the return below, so a base that take_exclusion_update left in the state
  // goes on waiting.
  w.pending_exclusion_update = std::move(state.exclusion_base);
  w.exclusion_update_running = state.exclusions_updating;
  if (!base) return;

  IndexJobHandles h = index_job_handles(app);
  ExclusionsUpdateJob job;
  // Taken from the settings in force now, not from the first request, so changes that piled up are
  // done together: base A, then B and C, gives one job from A to C.
  job.new_settings = clone_settings(app.settings);
  job.old_settings = clone_settings(*base);
  job.worker = std::move(h.worker);
  job.save_lock = std::move(h.save_lock);
  job.index = std::move(h.index);
  job.progress = new_exclusions_update_progress(app.settings, default_index_memory_limit());
  job.save_index = [journal = std::move(h.journal)](const SharedIndex& index, const std::string& path,
                                                    const std::string& key, IndexProgress& progress) {
    return save_index_job(index, path, key, progress, journal_step(journal ? journal : new_journal_state()));
  };
  job.send_applied = [events = h.events](std::optional<std::string> outcome) {
    events.send(ExclusionsAppliedEvent{std::move(outcome)});
  };
  job.request_repaint = h.events.repaint();
  job.demo = app.demo_mode;
  std::shared_ptr<IndexProgress> progress = job.progress;
  if (!start_app_worker(app.threads, [job = std::move(job)]() mutable { exclusions_update_thread(std::move(job)); })) {
    // The change waits on; a later frame tries again.
    w.exclusion_update_running = false;
    // The job got a clone, so `base` is still whole and can go back to wait.
    w.pending_exclusion_update = std::move(base);
    w.notice = thread_refused_notice();
    return;
  }
  app.jobs.exclusion_job = std::move(progress);
}

}  // namespace nv
