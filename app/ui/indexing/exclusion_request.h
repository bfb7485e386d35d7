#pragma once
// "Exclude from index" on the selected results, from the results table's
// context menu or keys: the entry point that turns an ExclusionRequest and
// the selected entries into new rules, and the worker that computes them from
// the index when the drawn rows do not know every selected path.
//
// The caller captures the selection first, as entry ids with their (path,
// folder) pairs: the projection rebuilds the rows and clears the selection,
// so row numbers taken afterwards would name other entries.
//
//   request_exclusion
//     1. unless a targeted entry is a source root, the covered rows vanish at
//        once (project_exclusion_request, projection.h);
//     2. the rules: at once from the captured pairs, or on the worker from
//        the ids (entries removed meanwhile are skipped);
//     3. ExclusionsComputed (exclusion_updates.h) asks "Exclude source root?"
//        or applies them. A request that adds no rule ends the projection.
//
// The worker takes only the index's read lock, only while it reads paths; it
// gets copies and shared handles, never the application object, and answers
// with one ExclusionsComputed (an empty description when nothing was added).
//
// GUI thread for request_exclusion; the worker on its own thread.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/index/entry_record.h"
#include "core/index/shared_index.h"
#include "core/rules/exclusion_request.h"
#include "core/settings/exclusion_edits.h"
#include "core/settings/settings.h"
#include "ui/state/app_event.h"
#include "ui/state/app_host.h"

namespace nv {

struct MainApp;

// Carries out "Exclude from index" for `entries`, the selected entries in row
// order (see above). `items` are their full paths and folder flags in the
// same order when every selected row had a drawn record; empty (or of
// another length) lets the worker read them from the index. "Custom rule..."
// is not handled here (the Preferences open instead) and does nothing, and so
// does a request while an earlier one's projection is still shown. When
// the worker cannot be started, the notice says so, the rows come back and
// the settings stay as they are.
void request_exclusion(MainApp& app, AppHost& host, const ExclusionRequest& request, std::vector<EntryId> entries,
                       std::vector<ExcludedItem> items);

// Whether the projection must wait for the question: a targeted entry is a
// root of the index (no parent in the shown result's parents). A folder-path
// request targets a selected file's folder; an entry the parents list does
// not reach counts as a root.
bool exclusion_targets_source_root(const ExclusionRequest& request, std::span<const EntryId> ids,
                                   std::span<const std::uint32_t> parents, std::span<const std::uint8_t> folder_flags);

// The event for an addition computed from `before`: the new settings, the
// excluded texts joined with ", " (empty when no rule was added) and the
// selected paths that are whole sources.
ExclusionsComputedEvent exclusion_computed_event(const Settings& before, ExclusionAddition addition);

// What the worker is given.
struct ExclusionRequestInputs {
  EventSender events;
  std::vector<EntryId> ids;
  Settings settings;  // a copy
  std::vector<std::string> sources;
  ExclusionRequest request;
  SharedIndex index;
};

void exclusion_request_thread(ExclusionRequestInputs in);

}  // namespace nv
