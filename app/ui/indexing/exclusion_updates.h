#pragma once
// The window's side of exclusion changes: the settings an exclusion request
// computed (ExclusionsComputed), the "Exclude source root?" question that
// guards a change which would hide a whole indexed source, the start of the
// exclusions update that brings the loaded index in line with new rules, and
// its end (ExclusionsApplied).
//
//   request (exclusion_request.h) -> ExclusionsComputed
//     -> no source vanishes: project_exclusion_settings (projection.h), which
//        applies the settings; apply_settings keeps the settings in force
//        before in `pending_exclusion_update`
//     -> else the question, until answered: OK applies, any other answer
//        puts the hidden rows back
//   start_exclusions_update (end of every frame): once the index is free,
//     the waiting settings go to the update worker (core/jobs/
//     exclusions_update.h); `exclusion_update_running` until ExclusionsApplied
//   ExclusionsApplied: the mask goes (when no further change waits), the
//     search runs again, live monitoring starts again.
//
// An ExclusionsComputed with an empty description says that the request
// added no rule: it only puts back the rows its projection hid.
//
// GUI thread only; the pure helpers may run anywhere.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "kit/dialogs/message_box.h"
#include "ui/state/app_event.h"
#include "ui/state/app_host.h"
#include "ui/state/exclusion_confirm.h"

namespace nv {

struct MainApp;

void handle_exclusions_applied(MainApp& app, AppHost& host, const ExclusionsAppliedEvent& event);
void handle_exclusions_computed(MainApp& app, AppHost& host, ExclusionsComputedEvent event);

// Starts the exclusions update when one waits and nothing else works on the
// index (no update, index job or change check runs, the loader has answered,
// indexing is not paused and no background save runs); runs at the end of
// every frame. A worker that cannot be started leaves the change waiting.
void start_exclusions_update(MainApp& app, AppHost& host);

// The answer to the "Exclude source root?" question (already taken out of
// `exclusion_confirm`): OK applies its settings, anything else puts back the
// rows the projection hid.
void confirm_exclusion(MainApp& app, AppHost& host, ExclusionConfirm confirm, bool accepted);

// `computed` rebased onto `current`: the folder rules and the file-rule items
// of `computed` that neither `base` (the settings the request started from)
// nor `current` holds are appended to those of `current`, in their order, and
// the custom rules are switched on. Every other change made since `base`
// survives.
Settings rebase_exclusion_settings(const Settings& computed, const Settings& base, const Settings& current);

// `named` followed by every source (local roots over `drives`, then servers)
// that the rules of `next` would exclude as a folder and the rules of
// `current` do not, each text once.
std::vector<std::string> vanishing_sources(std::vector<std::string> named, const Settings& next,
                                           const Settings& current, std::span<const std::string> drives);

// The "Exclude source root?" question for `sources`: OK and Cancel, Cancel
// chosen by Enter, mirrored in a right-to-left interface.
kit::MessageBox exclusion_root_question(std::span<const std::string> sources);

}  // namespace nv
