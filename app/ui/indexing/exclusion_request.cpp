/*
 * Turns the selected entries into exclusion rules. request_exclusion first hides the covered rows
 * unless a source root is targeted, then computes the rules at once from the captured paths or on
 * a worker from the entry ids. Both ways go through add_exclusion_rules and
 * exclusion_computed_event, so they yield the same kind of event.
 */
#include "ui/indexing/exclusion_request.h"

#include "core/index/entry_names.h"
#include "core/settings/index_key.h"
#include "core/settings/index_sources.h"
#include "ui/i18n/tr.h"
#include "ui/indexing/exclusion_updates.h"
#include "ui/indexing/index_jobs.h"
#include "ui/indexing/projection.h"
#include "ui/state/main_app.h"

namespace nv {

// With parents {kNoEntry, 0, 1}, a folder-path request for file 2 targets folder 1, whose parent
// is 0, so the answer is false. For a file directly under 0 the target is 0 itself, which has no
// parent, so it is true.
bool exclusion_targets_source_root(const ExclusionRequest& request, std::span<const EntryId> ids,
                                   std::span<const std::uint32_t> parents, std::span<const std::uint8_t> folder_flags) {
  for (EntryId id : ids) {
    if (id >= parents.size()) return true;
    EntryId target = id;
    const bool folder = id < folder_flags.size() && folder_flags[id] != 0;
    if (request.kind == ExclusionRequestKind::folder_path && !folder) {
      target = parents[id];
      if (target == kNoEntry) continue;  // a file without a folder targets nothing
      if (target >= parents.size()) return true;
    }
    if (parents[target] == kNoEntry) return true;
  }
  return false;
}

ExclusionsComputedEvent exclusion_computed_event(const Settings& before, ExclusionAddition addition) {
  ExclusionsComputedEvent event;
  // A rule that exists already adds nothing, though the request still names
  // what it asked for.
  if (exclusion_settings_differ(before, addition.settings)) {
    // Paths and names read left to right inside the sentence, each on its own.
    for (const std::string& text : addition.excluded_texts) {
      if (!event.description.empty()) event.description += ", ";
      event.description += isolate_ltr(text);
    }
  }
  event.settings = std::move(addition.settings);
  event.sources = std::move(addition.source_roots);
  // The settings the request started from travel along, so handle_exclusions_computed can tell
  // added rules from those that were there.
  event.base = clone_settings(before);
  return event;
}

void exclusion_request_thread(ExclusionRequestInputs in) {
  std::vector<ExcludedItem> items;
  {
    // The enclosing block ends the read lock before the rules are worked out.
    auto r = in.index->read();
    for (EntryId id : in.ids) {
      // Ids may be out of date by now; the range test comes first, since record(id) needs an id
      // within the total.
      if (id >= r->entry_total() || !r->record(id).live()) continue;
      items.push_back(ExcludedItem{entry_path(*r, id), r->record(id).folder()});
    }
  }
  Settings before = clone_settings(in.settings);
  in.events.send(exclusion_computed_event(before, add_exclusion_rules(std::move(in.settings), in.request, items,
                                                                     in.sources)));
}

void request_exclusion(MainApp& app, AppHost& host, const ExclusionRequest& request, std::vector<EntryId> entries,
                       std::vector<ExcludedItem> items) {
  ResultsState& r = app.results;
  // A second request while one is still shown would drop the rows its
  // snapshot keeps.
  if (request.kind == ExclusionRequestKind::custom_rule || entries.empty() || r.projection) return;
  if (!exclusion_targets_source_root(request, entries, shown_parents(r), shown_folder_flags(r))) {
    project_exclusion_request(app, request, entries);
  }
  std::vector<std::string> sources = index_sources(app.settings, app.window.mount_list);
  // Three entries with only two items fall through to the worker, as the pairs do not say which
  // path is missing.
  if (!items.empty() && items.size() == entries.size()) {
    ExclusionAddition addition = add_exclusion_rules(clone_settings(app.settings), request, items, sources);
    handle_exclusions_computed(app, host, exclusion_computed_event(app.settings, std::move(addition)));
    return;
  }
  ExclusionRequestInputs in{app.channels.event_sender, std::move(entries), clone_settings(app.settings),
                            std::move(sources),        request,                app.jobs.shared_index};
  if (!start_app_worker(app.threads, [in = std::move(in)]() mutable { exclusion_request_thread(std::move(in)); })) {
    app.window.notice = thread_refused_notice();
    // Without a worker no event will come to end the projection, so the rows are brought back
    // here.
    clear_exclusion_projection(app.results);
  }
}

}  // namespace nv
