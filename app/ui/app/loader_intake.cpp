/*
 * Takes the one answer of the saved-index loader and sets the program going from it. The mounts
 * and check history are stored first, facts are gathered from them and the loaded index, and a
 * plan is made from those facts alone, then carried out.
 */
#include "ui/app/loader_intake.h"

#include "core/index/entry_walks.h"
#include "core/settings/index_sources.h"
#include "core/settings/settings_matcher.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/change_check_start.h"
#include "ui/indexing/index_jobs.h"
#include "ui/indexing/live_start.h"
#include "ui/state/main_app.h"
#include "ui/state/request_search.h"

namespace nv {

// The first test that fits wins: with "/data" missing and check_on_startup set, the plan is to
// index "/data", without a check. Live monitoring starts at once only for the check plans;
// indexing starts it when it ends.
LoaderPlan plan_after_loader(const LoaderFacts& facts) {
  if (!facts.has_index) return {AfterLoad::index_all, {}, false};
  if (facts.demo) return {AfterLoad::demo_search, {}, false};
  if (facts.sources_changed) return {AfterLoad::index_all, {}, false};
  if (!facts.missing.empty()) return {AfterLoad::index_missing, facts.missing, false};
  if (facts.check_on_startup) return {AfterLoad::check_all, {}, true};
  return {AfterLoad::check_due, facts.due, true};
}

void take_loader_result(MainApp& app, AppHost& host, LoaderResult result) {
  // Cleared first, because start_indexing puts itself off while the loader has not answered.
  app.channels.loader_result.reset();
  app.window.mount_list = std::move(result.mounts);
  app.jobs.check_history = std::move(result.check_history);

  LoaderFacts facts;
  facts.has_index = result.store.has_value();
  facts.demo = app.demo_mode;
  facts.sources_changed = result.sources_changed;
  facts.check_on_startup = app.settings.check_on_startup;
  if (result.store) {
    app.jobs.shared_index = make_shared_index(std::move(*result.store));
    app.window.notice = std::string(tr("Saved index loaded | catching up changes"));
    if (!app.demo_mode) {
      // Needs the mount list stored above, from which the sources are worked out.
      const std::vector<std::string> sources = index_sources(app.settings, app.window.mount_list);
      const Settings& settings = app.settings;
      {
        // Nothing else holds the new index yet: this never waits.
        auto r = app.jobs.shared_index->read();
        facts.missing = filter_paths_by_roots(*r, sources, [&settings](std::string_view path) {
          return path_excluded_by_settings(settings, path);
        });
      }
      facts.due = due_sources(app.jobs.check_history, host.unix_now(), sources);
    }
  }

  const LoaderPlan plan = plan_after_loader(facts);
  switch (plan.action) {
    case AfterLoad::index_all:
      start_indexing(app, host, IndexMode::normal);
      break;
    case AfterLoad::index_missing:
      start_indexing(app, host, IndexMode::normal, plan.sources);
      break;
    case AfterLoad::check_all:
      start_change_check(app, host, std::nullopt);
      break;
    case AfterLoad::check_due:
      // An empty list means that nothing is due, so no check starts; check_all passes no list at
      // all.
      if (!plan.sources.empty()) start_change_check(app, host, plan.sources);
      break;
    case AfterLoad::demo_search:
      break;
  }
  // With nothing to catch up (no build, no check, no indexing waiting) the
  // "catching up" notice would stand for ever: say the catching up is over.
  if (facts.has_index && !app.demo_mode && !app.jobs.index_job && !app.jobs.check_job &&
      !app.window.index_requested) {
    app.window.notice = std::string(tr("Change check finished (100%)"));
  }
  if (plan.start_live) start_live_monitoring(app, host);
  // Without a loaded index there is nothing to search yet, and start_indexing requests a search
  // itself once its job runs.
  if (facts.has_index) request_search(app, SearchRequestKind::query_changed);
}

}  // namespace nv
